#pragma once

// What the election and lists tests share: a program folder with a fresh database, a started
// data module, a scripted user for the message boxes and one for the dialogs.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <string>
#include <vector>

#include "app/data_controls.h"
#include "app/datamodule.h"
#include "app/delementi.h"
#include "app/delezione.h"
#include "app/test_support.h"
#include "platform/db/buffered_dataset.h"
#include "platform/db/query.h"
#include "platform/ui/dialog_runner.h"
#include "platform/ui/prompter.h"

namespace app::testing {

// Makes the application object before any widget of the fixture.
struct ApplicationFirst {
    ApplicationFirst() { EnsureApplication(); }
};

// The rows of a grid, each as "number name".
inline std::vector<std::string> GridRows(DatasetGrid& grid) {
    std::vector<std::string> rows;
    for (int r = 0; r < grid.Model()->rowCount(); ++r) {
        rows.push_back((grid.Model()->index(r, 0).data().toString() + QStringLiteral(" ") +
                        grid.Model()->index(r, 1).data().toString())
                           .toStdString());
    }
    return rows;
}

class ElectionFixture : public ::testing::Test {
  protected:
    using Script = platform::ui::ScriptedDialogRunner::Script;

    ElectionFixture() {
        platform::db::SetCopyMasterValuesToNewDetailRows(true);
        Ente = TEnte{};
        data_.DataModuleCreate();
    }
    ~ElectionFixture() override {
        EXPECT_FALSE(runner_.HasPendingScripts()) << "a scripted dialog never showed";
    }

    // The set-up dialog: choose the context at this combo index (-1: none) and press "Ok".
    static Script ChooseContext(int index) {
        return [index](QDialog& d) {
            auto& dialog = dynamic_cast<TdlgElezione&>(d);
            dialog.eArea()->setCurrentIndex(index);
            dialog.btnOk()->click();
        };
    }
    static Script Press(const char* button) {
        return [button](QDialog& d) {
            auto* b = d.findChild<QPushButton*>(QString::fromLatin1(button));
            ASSERT_NE(b, nullptr) << button;
            b->click();
        };
    }
    // The edit dialog: type a number and a name (and a mayor candidate, when given) and press "Ok".
    static Script Fill(int number, const QString& name, const QString& sindaco = {}) {
        return [=](QDialog& d) {
            auto& dialog = dynamic_cast<TdlgElementi&>(d);
            dialog.eNumero()->setValue(number);
            dialog.eNome()->setText(name);
            if (!sindaco.isNull()) {
                dialog.eSindaco()->setText(sindaco);
            }
            dialog.btnOk()->click();
        };
    }
    // The set-up of the municipal election of 2016 with its first context.
    void SetUpElection(const std::string& type = "COM", int context = 0) {
        runner_.Then(ChooseContext(context));
        data_.ConfigureElection(type, 2016);
    }

    // The rows a fresh connection sees, each as its columns joined by "|".
    std::vector<std::string> Rows(const std::string& sql) const {
        platform::db::testing::Connection c(folder_.Database());
        platform::db::Query q(c.database, c.transaction);
        q.SetSQL(sql);
        q.Open();
        std::vector<std::string> rows;
        for (q.First(); !q.Eof(); q.Next()) {
            std::string row;
            for (int i = 0; i < q.FieldCount(); ++i) {
                row += (i > 0 ? "|" : "") + q.FieldAt(i).AsString();
            }
            rows.push_back(row);
        }
        return rows;
    }
    std::vector<std::string> Lists() const { return Rows("select NUMERO, NOME from LISTE order by NUMERO"); }

    ApplicationFirst application_;
    ProgramFolder folder_;
    platform::ui::ScriptedPrompter prompter_;
    Tdm data_{folder_.Dir(), prompter_};
    platform::ui::ScriptedDialogRunner runner_;
    platform::ui::ScopedDialogRunnerOverride runnerOverride_{runner_};
};

}  // namespace app::testing
