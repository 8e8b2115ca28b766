// The report component's runs: into a file, into a file that is then opened, or into the
// caller's stream. A run resets its state, compiles and executes the template and assembles
// the result; whatever ends it, the state is cleaned up and the datasets' controls restored.

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/core/replace_file.h"
#include "platform/dataset/dataset.h"
#include "rtfreport/ovrrtf.h"
#include "rtfreport/rtfstream.h"

namespace rtf {

std::string ShellErrorText(int shell_result) {
    switch (shell_result) {
        case 0:
            return "The operating system is out of memory or resources.";
        case 2:
            return "The specified file was not found.";
        case 3:
            return "The specified path was not found.";
        case 5:
            return "The operating system denied access to the specified file.";
        case 8:
            return "There was not enough memory to complete the operation.";
        case 11:
            return "The .EXE file is invalid (non-Win32 .EXE or error in .EXE image).";
        case 26:
            return "A sharing violation occurred.";
        case 27:
            return "The filename association is incomplete or invalid.";
        case 28:
            return "The DDE transaction could not be completed because the request timed out.";
        case 29:
            return "The DDE transaction failed.";
        case 30:
            return "The DDE transaction could not be completed because other DDE transactions were being "
                   "processed.";
        case 31:
            return "There is no application associated with the given filename extension.";
        case 32:
            return "The specified dynamic-link library was not found.";
        default:
            return "Reason unknown.";
    }
}

TTovrRTF::TTovrRTF() = default;

TTovrRTF::~TTovrRTF() {
    datasets_.clear();
    control_status_.clear();
}

// ---- The runs

void TTovrRTF::RunToFile(const std::vector<platform::Dataset*>& datasets) {
    SetStreamMode(false);
    RunGuarded(datasets, [&]() {
        RunWithDatasets(datasets);
        if (OnFinished) {
            OnFinished(*this);
        }
    });
}

void TTovrRTF::RunAndOpen(const std::vector<platform::Dataset*>& datasets, int show_command) {
    SetStreamMode(false);
    RunGuarded(datasets, [&]() {
        RunWithDatasets(datasets);
        const int result = OpenResultFile(OutFile(), show_command);
        if (static_cast<unsigned>(result) <= 32) {
            if (disable_controls_) {
                RestoreControls(datasets);
            }
            throw EIOError("Failed to open report results. Error message: " + ShellErrorText(result));
        }
        if (OnFinished) {
            OnFinished(*this);
        }
    });
}

void TTovrRTF::RunToStream(const std::vector<platform::Dataset*>& datasets, Stream& stream) {
    SetCallerStream(&stream);
    SetStreamMode(true);
    RunGuarded(datasets, [&]() {
        try {
            RunWithDatasets(datasets);
        } catch (...) {
            SetStreamMode(false);
            throw;
        }
        SetStreamMode(false);
        if (OnFinished) {
            OnFinished(*this);
        }
    });
}

void TTovrRTF::RunGuarded(const std::vector<platform::Dataset*>& datasets, const std::function<void()>& run) {
    RunSucceeded = true;
    LastErrorMessage = "No errors.";
    control_status_.clear();
    try {
        if (disable_controls_) {
            SaveAndDisableControls(datasets);
        }
        run();
    } catch (const std::exception& e) {
        RunSucceeded = false;
        LastErrorMessage = e.what();
        if (disable_controls_) {
            try {
                RestoreControls(datasets);
            } catch (...) {
                // The exception that ended the run is the one the caller sees.
            }
        }
        throw;
    }
    if (disable_controls_) {
        RestoreControls(datasets);
    }
}

void TTovrRTF::RunWithDatasets(const std::vector<platform::Dataset*>& datasets) {
    running_ = true;
    scans_ = std::make_unique<TTovrScans>(this);
    ResetIifCounter();
    SetDatasets(datasets);
    ProcessTemplate();
}

// Each dataset's controls are disabled one level more for the run; the restore undoes exactly
// the levels added, so a dataset disabled before the run stays disabled.
void TTovrRTF::SaveAndDisableControls(const std::vector<platform::Dataset*>& datasets) {
    for (platform::Dataset* ds : datasets) {
        control_status_.push_back(ds->ControlsDisabled());
        ds->DisableControls();
    }
}

void TTovrRTF::RestoreControls(const std::vector<platform::Dataset*>& datasets) {
    const std::size_t added = std::min(control_status_.size(), datasets.size());
    control_status_.clear();
    for (std::size_t i = 0; i < added; ++i) {
        datasets[i]->EnableControls();
    }
}

void TTovrRTF::InsertRTFFragment(std::string_view fragment, bool keep_last_par) {
    if (Output() == nullptr) {
        return;
    }
    if (keep_last_par) {
        InsertRTFText(*this, *Output(), fragment);
    } else {
        InsertRTFTextInline(*this, *Output(), fragment);
    }
}

// ---- One run

namespace {

[[noreturn]] void ThrowCannotCreate(const std::string& target, const std::string& reason) {
    throw EIOError("Cannot create file \"" + target + "\". " + reason);
}

// The file the result goes to: OutFile, or the file at the end of its symbolic links. Only a
// missing file or a regular file is replaced: a folder, a device or a pipe of that name is
// refused and left as it is.
std::filesystem::path ReplaceableOutput(const std::string& target) {
    std::error_code ec;
    const std::filesystem::path file = platform::OutputFileOf(target, ec);
    if (file.empty()) {
        ThrowCannotCreate(target, ec.message());
    }
    const std::filesystem::file_status status = std::filesystem::status(file, ec);
    if (status.type() == std::filesystem::file_type::not_found || std::filesystem::is_regular_file(status)) {
        return file;
    }
    ThrowCannotCreate(target, std::filesystem::is_directory(status) ? std::strerror(EISDIR)
                              : ec                                  ? ec.message()
                                                                    : std::string("Not a regular file"));
}

void RemoveQuietly(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

// A new file beside the result's file, written while the run assembles; renamed over the target
// only once complete, so a failed run never leaves a partial document under the target's name.
std::string NewPartialFile(const std::string& target) {
    std::error_code ec;
    const std::filesystem::path partial = platform::NewFileBeside(target, ec);
    if (partial.empty()) {
        ThrowCannotCreate(target, ec.message());
    }
    return partial.string();
}

// Puts the finished result in place of the target's file in one step.
void RenameOver(const std::string& partial, const std::string& target) {
    std::error_code ec;
    if (!platform::ReplaceFileWith(partial, target, ec)) {
        ThrowCannotCreate(target, ec.message());
    }
}

}  // namespace

void TTovrRTF::ResetRun() {
    ResetScanState();
    NoOutput();
    ClearOutputTable();
}

void TTovrRTF::ProcessTemplate() {
    const std::string target = OutFile();
    std::string partial;
    try {
        ResetRun();
        LoadTemplate();
        if (TemplateBytes().compare(0, 5, "{\\rtf") != 0) {
            if (!template_loaded_) {
                ReleaseTemplate();
            }
            throw EBadRtfFormat("Template is not RTF file.");
        }
        if (!StreamMode()) {
            RemoveQuietly(ReplaceableOutput(target));
        }
        CreateCodeStream();
        WriteStartItem();
        CompileTemplate();
        InTable = false;
        CreateBody();
        UseBody();
        ExecuteTemplate();
        if (!StreamMode()) {
            partial = NewPartialFile(target);
            SetOutputPath(partial);
        }
        AssembleOutput();
        CloseOutput();
        if (!partial.empty()) {
            RenameOver(partial, target);
        }
    } catch (...) {
        CleanUpRun();
        if (!partial.empty()) {
            RemoveQuietly(partial);
        }
        throw;
    }
    CleanUpRun();
}

void TTovrRTF::CleanUpRun() {
    SetOutputPath({});
    DocumentColors.clear();
    scans_.reset();
    selected_block_ = 0;
    FreeBody();
    try {
        CloseOutput();
    } catch (...) {
        // Only reached when the run already failed; its own exception goes on.
    }
    NoOutput();
    FreeCodeStream();
    if (!template_loaded_) {
        ReleaseTemplate();
    }
    FontList.clear();
    ColorList.clear();
    StyleList.clear();
    InfoList.clear();
    ClearOutputTable();
    InTable = false;
    running_ = false;
    SetAliases({}, false);
    datasets_.clear();
}

}  // namespace rtf
