// The municipality picker of the data module.

#include "app/datamodule.h"
#include "app/dcomuni.h"
#include "platform/ui/dialog_runner.h"

namespace app {

using platform::db::Value;

// The condition goes in as is, on its own line after the CODICE <> '' test and before the
// ordering, so it must continue that where clause. The dataset is closed before its SQL changes
// and reopened after.
void Tdm::SelectMunicipalities(const std::string& condition) {
    ttComuni.Close();
    std::string sql = "select * from COMUNI\nwhere (CODICE <> '')\n";
    if (!condition.empty()) {
        sql += condition + "\n";
    }
    sql += "order by CODICE";
    ttComuni.SetSelectSQL(std::move(sql));
    ttComuni.Open();
}

// On cancel, or when COMUNI has no matching rows, this returns false and leaves chosen untouched.
// Otherwise the fields come from the row that was current when the dialog closed.
bool Tdm::PickMunicipality(QWidget* parent, Municipality& chosen) {
    // The picker's dataset is open only while it shows, whatever way the dialog ends.
    struct CloseAfter {
        platform::db::BufferedDataset& ds;
        ~CloseAfter() { ds.Close(); }
    } closeAfter{ttComuni};
    SelectMunicipalities({});
    ttComuni.First();
    TdlgComuni dialog(*this, parent);
    if (platform::ui::CurrentDialogRunner().Exec(dialog) != QDialog::Accepted || ttComuni.IsEmpty()) {
        return false;
    }
    chosen.code = ttComuni.FieldByName("CODICE").AsString();
    chosen.province = ttComuni.FieldByName("PROVINCIA").AsString();
    chosen.provinceAbbreviation = ttComuni.FieldByName("PROV").AsString();
    chosen.postcode = ttComuni.FieldByName("CAP").AsString();
    return true;
}

// Returns an empty string when no row has the code.
std::string Tdm::GetMunicipalityName(const std::string& code) {
    auto q = NewQuery();
    q->SetSQL("select COMUNE from COMUNI where CODICE = :cod");
    q->SetParam(0, Value::String(code));
    q->Open();
    return q->IsEmpty() ? std::string() : q->FieldAt(0).AsString();
}

}  // namespace app
