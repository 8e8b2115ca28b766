#pragma once

// The label print run: the checks before it, the filling of the regional-lists, summary and label
// templates of the election's context, the merge into "file_completo.pdf" and the offer to open
// it. It refuses to print a list that does not fit its template or page and never offers an old
// or half-made document.

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "app/label_engine.h"

class QWidget;

namespace platform::ui {
class Prompter;
class ShellOpener;
}  // namespace platform::ui

namespace app {

class Tdm;

// What the print run uses from outside the program: the shell that opens the finished document
// and the PDF engine. The program's own unless a test installs others.
struct LabelPrintSeams {
    platform::ui::ShellOpener* shell = nullptr;
    LabelEngineFactory engines;
};
LabelPrintSeams& CurrentLabelPrintSeams();

// Installs seams for the lifetime of this object and restores the previous ones afterwards.
class ScopedLabelPrintOverride {
  public:
    explicit ScopedLabelPrintOverride(LabelPrintSeams seams);
    ~ScopedLabelPrintOverride();
    ScopedLabelPrintOverride(const ScopedLabelPrintOverride&) = delete;
    ScopedLabelPrintOverride& operator=(const ScopedLabelPrintOverride&) = delete;

  private:
    LabelPrintSeams previous_;
};

// The current election's lists must be numbered 1, 2, 3, ... in NUMERO order; says which list
// breaks the order, with the number it has and the one expected, when not.
bool CheckListNumbering(Tdm& dm);

// Each list's candidates must be numbered 1, 2, 3, ... in NUMERO order, as the labels number
// them by their place; says which list and candidate break the order when not.
bool CheckCandidateNumbering(Tdm& dm);

// The files of a run, in the program folder.
inline constexpr const char* kMergedLabelsFile = "file_completo.pdf";
inline constexpr const char* kFilesToMerge = "FilesToMerge";

// One list as the labels show it (Windows-1252 text).
struct LabelList {
    std::int64_t numero = 0;
    std::string nome;
    std::string sindaco;
    std::vector<std::string> candidates;
};

// The election's data as the run prints it, each kind in number order (the regional lists with
// their number and name only).
struct LabelData {
    std::vector<LabelList> lists;
    std::vector<LabelList> regionalLists;
};

// Reads the current election's lists (with their candidates) and regional lists through the data
// module's datasets, whose current rows it moves.
LabelData ReadLabelData(Tdm& dm);

// Where a run works: the program folder (with its trailing separator, templates in "modelli/"),
// who hears its messages and question, and the shell that opens the finished document.
struct LabelPrintPlace {
    std::string programDir;
    platform::ui::Prompter& prompter;
    platform::ui::ShellOpener& shell;
};

// One print run over data already read: listsPerPage is 1 or 2.
void RunLabelPrint(const LabelPrintPlace& place, LabelEngine& engine, const LabelData& data,
                   const std::string& sigla, int listsPerPage, bool test);

}  // namespace app
