#pragma once

// A small report for tests of expressions: output in memory, two datasets, a few variables.

#include <gtest/gtest.h>

#include <string>

#include "platform/dataset/memory_dataset.h"
#include "rtfreport/ovrrtf.h"

namespace rtf::testing {

using platform::FieldType;
using platform::MemoryDataset;

// A report with its output in memory, two datasets and a few variables.
struct Harness {
    TTovrRTF r;
    MemoryStream caller;
    MemoryDataset lists{"TTLISTE",
                        {{"NAME", FieldType::String, 40},
                         {"VOTES", FieldType::Integer},
                         {"SHARE", FieldType::Float},
                         {"ELECTED", FieldType::Boolean},
                         {"DAY", FieldType::Date},
                         {"PHOTO", FieldType::Blob}}};
    MemoryDataset people{"TTCANDIDATI", {{"NAME", FieldType::String, 40}}};

    Harness() {
        r.SetCallerStream(&caller);
        r.SetStreamMode(true);
        r.CreateBody();
        r.UseBody();
        lists.AppendRow(
            {std::string("Lista Civica"), std::int64_t{120}, 2.5, true, 42491.0, std::string("x")});
        lists.Open();
        people.AppendRow({std::string("Rossi")});
        people.Open();
        r.SetDatasets({&lists, &people});
        r.AddNumberVariable("X", 5);
        r.AddStringVariable("S", "abc");
        r.VarList().AddWithoutKind("U=1");  // a variable of unknown kind
    }

    // Compiles one field the way the compile pass does.
    void Compile(const std::string& field, const std::string& formatting = "") {
        r.CreateCodeStream();
        r.ResetIifCounter();
        std::string text = field;
        TTovrFormatSettings settings;
        const int cls = r.ClassifyField(text, settings);
        if (cls == oc::Call) {
            r.CompileCallField(text, field, formatting, settings);
        } else {
            ASSERT_EQ(cls, oc::Expression) << field;
            r.CompileExpressionField(text, formatting, settings);
        }
    }

    // Runs the code stream's first expression and returns what it wrote. A value goes out
    // behind the report language's control word; the tables show what follows it.
    std::string Execute() {
        static_cast<MemoryStream*>(r.Body())->Clear();
        r.RewindCodeStream();
        r.ReadItemHeader();
        EXPECT_EQ(r.CurrentOpcode(), op::ExpressionStart);
        r.ExecuteExpression();
        std::string written = static_cast<MemoryStream*>(r.Body())->Data();
        const std::string language = "\\lang" + r.LanguageText() + " ";
        if (written.rfind(language, 0) == 0) {
            written.erase(0, language.size());
        }
        return written;
    }

    std::string Run(const std::string& field) {
        Compile(field);
        return Execute();
    }
};

// The message of the error of class E that `action` raises; "(no error)" when it raises none.
template <class E, class F>
std::string ErrorOf(F&& action) {
    try {
        action();
    } catch (const E& e) {
        return e.what();
    }
    return "(no error)";
}

}  // namespace rtf::testing
