/*
 * Implements the base report's state: report variables kept as "name=value" lines with a kind per
 * line, the template read into memory with a 1-based reading position, dataset alias lookup, the
 * output target (the caller's stream or a file the report owns), the temporary body buffer and the
 * output table. The report and its UDF list point at each other: SetUDFList adds the report to the
 * list's users, and the destructor and UDFListDestroyed take it out again. output_ may point at
 * the body or at the owned file, so FreeBody and CloseOutput clear it before freeing what it
 * points at, and WriteText then writes nothing.
 */
#include "rtfreport/basereport.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "rtfreport/textutil.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace rtf {

// One cell is made for the report's lifetime; GetVariable rebinds it by name instead of making a
// cell for each lookup.
TTovrBaseReport::TTovrBaseReport() : shared_cell_(std::make_unique<TTovrReportVariable>(this)) {}

// Leaving the list's users first means the list cannot call back into a destroyed report; FreeBody
// also deletes the temporary body file.
TTovrBaseReport::~TTovrBaseReport() {
    if (udf_list_ != nullptr) {
        std::erase(udf_list_->users_, this);
    }
    FreeBody();
}

// A different name clears the loaded flag so that the next LoadTemplate reads the file again; the
// same name keeps the bytes already loaded.
void TTovrBaseReport::SetInFile(const std::string& name) {
    if (name == in_file_) {
        return;
    }
    in_file_ = name;
    template_loaded_ = false;
}

void TTovrBaseReport::SetUDFList(TTovrUDFList* list) {
    if (list == udf_list_) {
        return;
    }
    if (running_) {
        throw EIllegalFunctionUse("Can't set UDFList while executing report");
    }
    // The version check runs before any pointer changes, so a throw leaves the old registration as
    // it was.
    if (list != nullptr && list->Version() != kVersion) {
        throw EIllegalFunctionUse("TTovrRTF version " + std::to_string(kVersion) +
                                  " doesn't equal TTovrUDFList version " + std::to_string(list->Version()));
    }
    // Leaving the old list before joining the new one keeps the report among the users of one list
    // only.
    if (udf_list_ != nullptr) {
        std::erase(udf_list_->users_, this);
    }
    udf_list_ = list;
    if (list != nullptr) {
        list->users_.push_back(this);
    }
}

void TTovrBaseReport::UDFListDestroyed(TTovrUDFList* list) {
    if (udf_list_ == list) {
        std::erase(list->users_, this);
        udf_list_ = nullptr;
    }
}

// ---- Report variables

void TTovrBaseReport::ClearVariables() {
    var_list_.Clear();
    shared_cell_->SetName("");
}

void TTovrBaseReport::AddStringVariable(const std::string& name, const std::string& value) {
    // FindVariable returns a 1-based index, so above 0 means the name is taken; names are compared
    // ignoring case, so "Total" and "TOTAL" clash.
    if (FindVariable(name) > 0) {
        throw EIOError("Can't add report variable " + name + " - variable already exists");
    }
    var_list_.Add(Trim(name) + "=" + value, vk::Text);
}

void TTovrBaseReport::AddNumberVariable(const std::string& name, double value) {
    if (FindVariable(name) > 0) {
        throw EIOError("Can't add report variable " + name + " - variable already exists");
    }
    var_list_.Add(Trim(name) + "=" + FloatToText(value), vk::Number);
}

// Returns the first line whose text before the first '=' matches, as index plus one; lines without
// '=' or starting with it never match. With lines "A=1" and "b=2", FindVariable("B") gives 2.
int TTovrBaseReport::FindVariable(std::string_view name) const {
    for (int i = 0; i < var_list_.Count(); ++i) {
        const std::string& line = var_list_.Strings(i);
        const auto eq = line.find('=');
        if (eq == std::string::npos || eq == 0) {
            continue;
        }
        if (SameTextIgnoringCase(std::string_view(line).substr(0, eq), name)) {
            return i + 1;
        }
    }
    return 0;
}

std::string TTovrBaseReport::VariableValue(int index) const {
    // The value is everything after the first '=', so it may contain '=' itself: "X=a=b" gives
    // "a=b".
    const std::string& line = var_list_.Strings(index - 1);
    const auto eq = line.find('=');
    if (eq == std::string::npos || eq == 0) {
        return {};
    }
    return line.substr(eq + 1);
}

std::uint8_t TTovrBaseReport::VariableType(int index) const {
    // A line with no object attached reports vk::Unknown.
    const TTovrVarListObject* obj = var_list_.Objects(index - 1);
    return obj != nullptr ? obj->DataType : vk::Unknown;
}

TTovrReportVariable& TTovrBaseReport::GetVariable(const std::string& name) {
    // Every call rebinds the same cell, so a reference returned by an earlier call now follows the
    // new name.
    shared_cell_->SetName(name);
    return *shared_cell_;
}

void TTovrBaseReport::ReplaceVariable(int index, const std::string& name, const std::string& text,
                                      std::uint8_t kind) {
    // Rewrites the whole line, name included, and creates the kind object when the line has none.
    var_list_.SetStrings(index - 1, name + "=" + text);
    var_list_.EnsureObject(index - 1).DataType = kind;
}

void TTovrBaseReport::SetVariableType(int index, std::uint8_t kind) {
    var_list_.EnsureObject(index - 1).DataType = kind;
}

// ---- Template

void TTovrBaseReport::LoadTemplate() {
    // The position goes back to 1 on every call, even when the template is already loaded, so each
    // run reads from the start.
    pos_ = 1;
    if (template_loaded_) {
        return;
    }
    std::error_code ec;
    if (!std::filesystem::exists(in_file_, ec)) {
        throw EIOError("Can't read file " + in_file_);
    }
    const auto size = std::filesystem::file_size(in_file_, ec);
    // Positions in the code stream are 32-bit; a template beyond that cannot be addressed.
    if (ec || size > static_cast<std::uintmax_t>(INT32_MAX - 16)) {
        throw EIOError("Can't read report template from file: " + in_file_);
    }
    std::ifstream in(in_file_, std::ios::binary);
    template_.assign(static_cast<std::size_t>(size), '\0');
    in.read(template_.data(), static_cast<std::streamsize>(size));
    // On a short read gcount tells how much arrived: a file that shrinks from 1000 to 800 bytes
    // between file_size and read gives 800, which is below 1000 and throws.
    const auto got = in ? static_cast<std::int64_t>(size) : static_cast<std::int64_t>(in.gcount());
    length_ = got;
    if (!in.is_open() || got < static_cast<std::int64_t>(size)) {
        template_.clear();
        throw EIOError("Can't read report template from file: " + in_file_);
    }
}

void TTovrBaseReport::SetTemplateBytes(std::string bytes) {
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX - 16)) {
        throw EIOError("Can't read report template from file: " + in_file_);
    }
    template_ = std::move(bytes);
    length_ = static_cast<std::int64_t>(template_.size());
    pos_ = 1;
    // Marked loaded, so later LoadTemplate calls keep these bytes and only reset the position.
    template_loaded_ = true;
}

void TTovrBaseReport::ReleaseTemplate() {
    template_.clear();
    template_.shrink_to_fit();
    template_loaded_ = false;
    pos_ = 1;
    // A length of -1 below the position of 1 makes AtEnd true until a template is loaded again.
    length_ = -1;
}

int TTovrBaseReport::FindDatasetAlias(std::string_view alias) const {
    // A single letter is first looked up among the aliases when one_char_alias_ is set; failing
    // that, A to Z map to 0 to 25, so "c" gives 2. Other keys are looked up by exact upper-case
    // name, first match wins, and -1 means none.
    const std::string key = UpperCase(Trim(alias));
    if (key.empty()) {
        return -1;
    }
    auto lookup = [this](const std::string& name) -> int {
        for (const auto& [n, i] : aliases_) {
            if (n == name) {
                return i;
            }
        }
        return -1;
    };
    if (one_char_alias_ && key.size() == 1) {
        const int found = lookup(key);
        if (found >= 0) {
            return found;
        }
    }
    if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z') {
        return key[0] - 'A';
    }
    return lookup(key);
}

void TTovrBaseReport::SetAliases(std::vector<std::pair<std::string, int>> aliases, bool one_char_alias) {
    aliases_ = std::move(aliases);
    one_char_alias_ = one_char_alias;
}

int TTovrBaseReport::OpenResultFile(const std::string& file_name, int show_command) {
    // The program's shell opener stands in for the shell: above 32 is success, 2 file not
    // found, 31 no associated program (also when no opener is installed).
    std::error_code ec;
    // A missing file gives 2 before the opener is consulted; the opener's own result is passed
    // back unchanged.
    if (!std::filesystem::exists(file_name, ec)) {
        return 2;
    }
    if (!ShellOpener) {
        return 31;
    }
    return ShellOpener(file_name, show_command);
}

// ---- Output and body buffer

void TTovrBaseReport::OpenOutput() {
    // In stream mode the caller's stream is rewound and used as it is, not owned; with no caller
    // stream output_ stays null.
    if (stream_mode_) {
        if (caller_stream_ != nullptr) {
            caller_stream_->Seek(0);
        }
        output_ = caller_stream_;
        return;
    }
    owned_output_ = std::make_unique<FileStream>(
        FileStream::Create(output_path_.empty() ? out_file_ : output_path_, out_file_));
    output_ = owned_output_.get();
}

void TTovrBaseReport::CloseOutput() {
    if (stream_mode_) {
        // Rewound only while it is still the output, so that the caller reads the result from its
        // start.
        if (caller_stream_ != nullptr && output_ == caller_stream_) {
            caller_stream_->Seek(0);
        }
    } else if (owned_output_) {
        // Moving it into a local frees the stream at the end of the block even if Close throws,
        // and output_ is cleared before that.
        const std::unique_ptr<Stream> owned = std::move(owned_output_);
        if (output_ == owned.get()) {
            output_ = nullptr;
        }
        owned->Close();
    }
}

std::string TTovrBaseReport::TempFileName(const std::string& prefix, int* fd_out) {
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
    if (ec) {
        dir = ".";
    }
    std::string pattern = (dir / (prefix + "XXXXXX")).string();
#ifdef _WIN32
    if (_mktemp_s(pattern.data(), pattern.size() + 1) != 0)
        throw EIOError("Cannot create temporary file");
    const int fd = _open(pattern.c_str(), _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY, 0600);
#else
    // mkstemp creates the file exclusively and gives it owner-only permissions.
    const int fd = mkstemp(pattern.data());
#endif
    if (fd < 0) {
        throw EIOError("Cannot create temporary file \"" + pattern + "\". " + std::strerror(errno));
    }
    // A caller that asks for the descriptor owns it; otherwise it is closed, but the file stays on
    // disk.
    if (fd_out != nullptr) {
        *fd_out = fd;
    } else {
        close(fd);
    }
    return pattern;
}

void TTovrBaseReport::CreateBody() {
    FreeBody();
    // A memory caller stream gets a memory body, so no temporary file is made.
    if (stream_mode_ && dynamic_cast<MemoryStream*>(caller_stream_) != nullptr) {
        body_ = std::make_unique<MemoryStream>();
        return;
    }
    int fd = -1;
    body_file_ = TempFileName("tvr", &fd);
    try {
        body_ = std::make_unique<FileStream>(FileStream::Adopt(fd, body_file_));
    } catch (...) {
        close(fd);
        std::error_code ec;
        // Removing the file and clearing the name leaves nothing behind on disk and nothing for
        // FreeBody to remove again.
        std::filesystem::remove(body_file_, ec);
        body_file_.clear();
        throw;
    }
}

void TTovrBaseReport::FreeBody() {
    if (output_ == body_.get()) {
        output_ = nullptr;
    }
    body_.reset();
    if (!body_file_.empty()) {
        std::error_code ec;
        std::filesystem::remove(body_file_, ec);
        body_file_.clear();
    }
}

void TTovrBaseReport::WriteText(std::string_view text) {
    if (output_ != nullptr) {
        output_->Write(text);
    }
}

void TTovrBaseReport::WriteTemplateBytes(std::int64_t offset, std::int64_t count) {
    // Only bytes inside the template are ever copied out.
    const auto size = static_cast<std::int64_t>(template_.size());
    if (offset < 0 || count <= 0 || offset >= size) {
        return;
    }
    // Clipped to the template's end: with 100 bytes, offset 90 and count 20 copy 10 bytes.
    count = std::min(count, size - offset);
    WriteText(std::string_view(template_).substr(static_cast<std::size_t>(offset),
                                                 static_cast<std::size_t>(count)));
}

void TTovrBaseReport::RecordOutputTable(std::int32_t kind) {
    TTovrOutputRecord rec;
    // Each record starts where the previous one ended, so the records cover the body without gaps:
    // body positions 120 and then 300 give {0,120} and {120,300}.
    rec.Start = output_table_.empty() ? 0 : output_table_.back().End;
    rec.End = body_ ? static_cast<std::int32_t>(body_->Position()) : 0;
    rec.Kind = kind;
    output_table_.push_back(rec);
}

}  // namespace rtf
