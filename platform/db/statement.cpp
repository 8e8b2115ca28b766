/*
 * Prepares and runs SQL through the engine's client library, converting between Value and the
 * engine's binary layouts. Prepare allocates a handle and describes the result columns and
 * parameters into two XSQLDA descriptors. Each descriptor owns the buffers its variables point
 * into. Execute rewrites each input variable to the type of the value passed and runs the
 * statement. A select opens a cursor; another statement with output columns has its one row
 * fetched at once. Fetch then returns rows one at a time, converting each column in ReadColumn.
 * ParseParams turns ":name" markers into "?" beforehand.
 */
#include "platform/db/statement.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "platform/db/client_library.h"
#include "platform/db/database.h"
#include "platform/db/error.h"

namespace platform::db {
namespace {

// Days between the engine's date origin (17 November 1858) and the date-time origin of the
// datasets (30 December 1899).
constexpr int kDateOffset = 15018;
// 86400 seconds a day times 10000 units a second: the engine's time of day counts ten-thousandths
// of a second.
constexpr double kTimeUnitsPerDay = 86400.0 * 10000.0;

// Characters that may continue a parameter name after ':', so "::" or ": " is copied as ordinary
// text.
bool IsNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
}

// Example: Scale(2) is 100. At most 18 factors of ten are taken, and 10^18 still fits in int64.
std::int64_t Scale(int decimals) {
    std::int64_t f = 1;
    for (int i = 0; i < decimals && i < 18; ++i) {
        f *= 10;
    }
    return f;
}

// memcpy reads a value from a char buffer at any alignment, which a direct cast would not allow.
template <typename T>
T Load(const char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T>
void Store(char* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

}  // namespace

// Example: "where A = :a and B = ':b' and C = ?" becomes "where A = ? and B = ':b' and C = ?".
// paramNames gets {"a", ""}: the quoted ":b" is left alone, and the existing "?" gives a position
// without a name.
ParsedSql ParseParams(std::string_view sql) {
    ParsedSql out;
    out.sql.reserve(sql.size());
    std::size_t i = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        if (c == '\'' || c == '"') {
            // A quoted literal or identifier; a doubled quote stays inside it.
            const std::size_t start = i++;
            while (i < sql.size()) {
                if (sql[i] == c) {
                    if (i + 1 < sql.size() && sql[i + 1] == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            out.sql.append(sql.substr(start, i - start));
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            const std::size_t end = sql.find('\n', i);
            const std::size_t stop = end == std::string_view::npos ? sql.size() : end;
            out.sql.append(sql.substr(i, stop - i));
            i = stop;
        } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
            const std::size_t end = sql.find("*/", i + 2);
            const std::size_t stop = end == std::string_view::npos ? sql.size() : end + 2;
            out.sql.append(sql.substr(i, stop - i));
            i = stop;
        } else if (c == ':' && i + 1 < sql.size() && IsNameChar(sql[i + 1])) {
            std::size_t end = i + 1;
            while (end < sql.size() && IsNameChar(sql[end])) {
                ++end;
            }
            out.paramNames.emplace_back(sql.substr(i + 1, end - i - 1));
            out.sql.push_back('?');
            i = end;
        } else {
            if (c == '?') {
                out.paramNames.emplace_back();  // a positional marker has no name
            }
            out.sql.push_back(c);
            ++i;
        }
    }
    return out;
}

// An XSQLDA with the buffers its variables point into.
struct Statement::Sqlda {
    explicit Sqlda(int count) { Resize(count); }

    void Resize(int count) {
        const int n = count < 1 ? 1 : count;
        // Storage is counted in max_align_t units, rounded up, so the XSQLDA it holds is aligned
        // for any member. At least one variable is allocated even for zero. Resizing zeroes the
        // descriptor and replaces data and indicators, so any sqldata or sqlind pointers set
        // before a Resize are gone.
        storage.assign((XSQLDA_LENGTH(n) + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t), {});
        Get()->version = SQLDA_VERSION1;
        Get()->sqln = static_cast<ISC_SHORT>(n);
        data.assign(static_cast<std::size_t>(n), {});
        indicators.assign(static_cast<std::size_t>(n), 0);
    }
    XSQLDA* Get() { return reinterpret_cast<XSQLDA*>(storage.data()); }
    XSQLVAR& Var(int i) { return Get()->sqlvar[i]; }
    int Count() { return Get()->sqld; }

    std::vector<std::max_align_t> storage;
    std::vector<std::vector<char>> data;
    std::vector<ISC_SHORT> indicators;
};

// Both descriptors start with room for one variable; Prepare grows them once the engine reports
// the real counts.
Statement::Statement(Database& database, Transaction& transaction)
    : database_(&database), transaction_(&transaction), in_(std::make_unique<Sqlda>(1)),
      out_(std::make_unique<Sqlda>(1)) {}

Statement::~Statement() {
    if (handle_ != 0) {
        ISC_STATUS_ARRAY status{};
        // The status of dropping the handle is not checked, so destruction never throws.
        Client().dsql_free_statement(status, &handle_, DSQL_drop);
    }
}

void Statement::Prepare(std::string_view sql) {
    const ClientApi& api = Client();
    ISC_STATUS_ARRAY status{};
    // Re-preparing closes any cursor and drops the old handle before allocating a new one.
    if (handle_ != 0) {
        CloseCursor();
        api.dsql_free_statement(status, &handle_, DSQL_drop);
        handle_ = 0;
    }
    api.dsql_allocate_statement(status, database_->Handle(), &handle_);
    CheckStatus(status, "allocate statement");
    const std::string text(sql);
    out_->Resize(1);
    // Prepared in SQL dialect 3 against a one-variable output descriptor. The engine reports the
    // true column count in sqld, even when it exceeds sqln.
    api.dsql_prepare(status, transaction_->Handle(), &handle_, 0, text.c_str(), 3, out_->Get());
    CheckStatus(status, "prepare");
    // When there are more columns than room, the descriptor is enlarged and described again.
    // Resize wiped the first description.
    if (out_->Count() > out_->Get()->sqln) {
        out_->Resize(out_->Count());
        api.dsql_describe(status, &handle_, 1, out_->Get());
        CheckStatus(status, "describe");
    }
    in_->Resize(1);
    // Parameters follow the same two-step pattern: describe into one slot, and describe again when
    // the engine reports more.
    api.dsql_describe_bind(status, &handle_, 1, in_->Get());
    CheckStatus(status, "describe parameters");
    if (in_->Count() > in_->Get()->sqln) {
        in_->Resize(in_->Count());
        api.dsql_describe_bind(status, &handle_, 1, in_->Get());
        CheckStatus(status, "describe parameters");
    }

    const char item = isc_info_sql_stmt_type;
    char info[16] = {};
    // The reply starts with the item byte, then a two-byte length, then the statement type in that
    // many bytes. The type decides whether Execute opens a cursor.
    api.dsql_sql_info(status, &handle_, 1, &item, sizeof info, info);
    CheckStatus(status, "statement type");
    long type = 0;
    if (info[0] == isc_info_sql_stmt_type) {
        const short length = static_cast<short>(api.vax_integer(info + 1, 2));
        type = api.vax_integer(info + 3, length);
    }
    isSelect_ = type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd;

    columns_.clear();
    for (int i = 0; i < out_->Count(); ++i) {
        XSQLVAR& var = out_->Var(i);
        ColumnInfo column;
        column.name.assign(var.aliasname, static_cast<std::size_t>(std::max<ISC_SHORT>(var.aliasname_length, 0)));
        // The lowest bit of sqltype marks a nullable column; it is masked off to get the type.
        const int sqlType = var.sqltype & ~1;
        switch (sqlType) {
            case SQL_TEXT:
            case SQL_VARYING:
                column.type = FieldType::String;
                column.size = var.sqllen;
                break;
            case SQL_SHORT:
            case SQL_LONG:
            case SQL_INT64:
                // Integers with a negative scale are exact decimals, so they are shown as Float.
                // Example: sqlscale -2 for a money column.
                column.type = var.sqlscale < 0 ? FieldType::Float : FieldType::Integer;
                break;
            case SQL_FLOAT:
            case SQL_DOUBLE:
            case SQL_D_FLOAT:
                column.type = FieldType::Float;
                break;
            case SQL_TYPE_DATE:
                column.type = FieldType::Date;
                break;
            case SQL_TYPE_TIME:
                column.type = FieldType::Time;
                break;
            case SQL_TIMESTAMP:
                column.type = FieldType::DateTime;
                break;
            case SQL_BOOLEAN:
                column.type = FieldType::Boolean;
                break;
            case SQL_BLOB:
                column.type = var.sqlsubtype == 1 ? FieldType::Memo : FieldType::Blob;
                break;
            default:
                column.type = FieldType::Unknown;
                break;
        }
        // The buffer holds sqllen bytes, plus two for the length prefix of VARYING text, plus one
        // spare zero byte. The engine writes fetched values here and ReadColumn reads them back.
        std::size_t bytes = static_cast<std::size_t>(std::max<ISC_SHORT>(var.sqllen, 0));
        if (sqlType == SQL_VARYING) {
            bytes += 2;
        }
        auto& buffer = out_->data[static_cast<std::size_t>(i)];
        buffer.assign(bytes + 1, 0);
        var.sqldata = buffer.data();
        // Every output column gets an indicator, so the engine can report null for nullable
        // columns.
        var.sqlind = &out_->indicators[static_cast<std::size_t>(i)];
        columns_.push_back(std::move(column));
    }
}

int Statement::ParamCount() const { return in_->Count(); }

void Statement::Execute(const std::vector<Value>& params) {
    if (handle_ == 0) {
        throw DbError("Statement not prepared");
    }
    // Closing first lets the same prepared statement be executed again while a previous result is
    // still open.
    CloseCursor();
    const int count = in_->Count();
    // Example: a statement with 2 parameters given 3 values throws "The statement takes 2
    // parameters, 3 were given".
    if (static_cast<int>(params.size()) != count) {
        throw DbError("The statement takes " + std::to_string(count) + " parameters, " +
                      std::to_string(params.size()) + " were given");
    }
    for (int i = 0; i < count; ++i) {
        XSQLVAR& var = in_->Var(i);
        const Value& v = params[static_cast<std::size_t>(i)];
        auto& buffer = in_->data[static_cast<std::size_t>(i)];
        ISC_SHORT& indicator = in_->indicators[static_cast<std::size_t>(i)];
        const int declared = var.sqltype & ~1;
        const bool declaredText = declared == SQL_TEXT || declared == SQL_VARYING;
        var.sqlind = &indicator;
        indicator = 0;
        // Each variable is rewritten to the type of the value passed, always with the nullable bit
        // set and scale 0. The engine then converts it to the declared type.
        var.sqlscale = 0;
        switch (v.kind()) {
            case Value::Kind::Null:
                buffer.assign(1, 0);
                var.sqltype = SQL_TEXT + 1;
                var.sqllen = 0;
                // Null is sent as empty nullable text with indicator -1.
                indicator = -1;
                break;
            case Value::Kind::Integer:
                buffer.assign(sizeof(ISC_INT64), 0);
                Store<ISC_INT64>(buffer.data(), v.AsInteger());
                var.sqltype = SQL_INT64 + 1;
                var.sqllen = sizeof(ISC_INT64);
                break;
            case Value::Kind::Float:
                buffer.assign(sizeof(double), 0);
                Store<double>(buffer.data(), v.AsFloat());
                var.sqltype = SQL_DOUBLE + 1;
                var.sqllen = sizeof(double);
                break;
            case Value::Kind::Boolean:
                buffer.assign(1, v.AsBoolean() ? 1 : 0);
                var.sqltype = SQL_BOOLEAN + 1;
                var.sqllen = 1;
                break;
            case Value::Kind::DateTime: {
                const double days = v.AsDateTime();
                // Days split into a whole part and a fraction. Example: 1.5 gives date 1 + 15018 =
                // 15019 and time 0.5 × 864000000 = 432000000. For -0.25, floor gives -1 with
                // fraction 0.75, so times before the origin still get a positive time of day.
                const double whole = std::floor(days);
                ISC_TIMESTAMP ts;
                ts.timestamp_date = static_cast<ISC_DATE>(whole) + kDateOffset;
                ts.timestamp_time = static_cast<ISC_TIME>(std::llround((days - whole) * kTimeUnitsPerDay));
                buffer.assign(sizeof ts, 0);
                Store(buffer.data(), ts);
                var.sqltype = SQL_TIMESTAMP + 1;
                var.sqllen = sizeof ts;
                break;
            }
            case Value::Kind::String: {
                const std::string text = v.AsString();
                // Longer text is refused with DbError before anything is sent.
                if (text.size() > 32765) {
                    throw DbError("Text parameter too long");
                }
                buffer.assign(text.begin(), text.end());
                buffer.push_back(0);
                var.sqltype = SQL_TEXT + 1;
                var.sqllen = static_cast<ISC_SHORT>(text.size());
                // A text parameter keeps the character set the engine declared for it, so
                // that Windows-1252 bytes reach a Windows-1252 column unchanged.
                if (!declaredText) {
                    // Only a text parameter keeps the declared subtype. Any other declared type
                    // has it reset to 0.
                    var.sqlsubtype = 0;
                }
                break;
            }
        }
        // The variable points into the descriptor's own buffer, which stays alive until the next
        // Execute or Prepare replaces it.
        var.sqldata = buffer.data();
    }

    const ClientApi& api = Client();
    ISC_STATUS_ARRAY status{};
    // A statement that is not a select but has output columns returns a single row. execute2 fills
    // out_ right away, and the row waits for the next Fetch. A null input descriptor is passed
    // when there are no parameters.
    if (!isSelect_ && out_->Count() > 0) {
        api.dsql_execute2(status, transaction_->Handle(), &handle_, 1, count > 0 ? in_->Get() : nullptr,
                          out_->Get());
        CheckStatus(status, "execute");
        singletonPending_ = true;
        return;
    }
    api.dsql_execute(status, transaction_->Handle(), &handle_, 1, count > 0 ? in_->Get() : nullptr);
    CheckStatus(status, "execute");
    // Only a select leaves a cursor open; other statements have nothing to fetch, so Fetch returns
    // false for them.
    cursorOpen_ = isSelect_;
}

bool Statement::Fetch(std::vector<Value>& row) {
    // The pending single row is already in out_, so it is converted without asking the engine, and
    // only once.
    if (singletonPending_) {
        singletonPending_ = false;
    } else {
        if (!cursorOpen_) {
            return false;
        }
        ISC_STATUS_ARRAY status{};
        const ISC_STATUS rc = Client().dsql_fetch(status, &handle_, 1, out_->Get());
        // A return of 100 is taken as the end of the rows: the cursor is closed and false
        // returned. Any other failure raises DbError through CheckStatus.
        if (rc == 100) {
            CloseCursor();
            return false;
        }
        CheckStatus(status, "fetch");
    }
    row.resize(columns_.size());
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        row[i] = ReadColumn(static_cast<int>(i));
    }
    return true;
}

void Statement::CloseCursor() {
    // Clearing the pending single row here means a CloseCursor, or a new Execute, also discards an
    // unread singleton result.
    singletonPending_ = false;
    if (!cursorOpen_) {
        return;
    }
    // Marked closed before the call, so a failing close still leaves the flag cleared. DSQL_close
    // keeps the prepared statement for re-execution.
    cursorOpen_ = false;
    ISC_STATUS_ARRAY status{};
    Client().dsql_free_statement(status, &handle_, DSQL_close);
    CheckStatus(status, "close cursor");
}

Value Statement::ReadColumn(int index) {
    XSQLVAR& var = out_->Var(index);
    // Null only when the column is nullable and the engine set its indicator negative.
    if ((var.sqltype & 1) != 0 && var.sqlind != nullptr && *var.sqlind < 0) {
        return {};
    }
    const char* p = var.sqldata;
    const auto scaled = [&](std::int64_t raw) {
        // Example: raw 12345 with sqlscale -2 becomes Float 123.45. A positive scale multiplies
        // instead and keeps an Integer.
        if (var.sqlscale < 0) {
            return Value::Float(static_cast<double>(raw) / static_cast<double>(Scale(-var.sqlscale)));
        }
        return Value::Integer(raw * Scale(var.sqlscale));
    };
    switch (var.sqltype & ~1) {
        case SQL_TEXT: {
            std::string text(p, static_cast<std::size_t>(var.sqllen));
            // Fixed-length text comes padded with blanks; the datasets show it without them.
            const auto end = text.find_last_not_of(' ');
            // Text of only blanks becomes empty.
            text.erase(end == std::string::npos ? 0 : end + 1);
            return Value::String(std::move(text));
        }
        case SQL_VARYING: {
            const auto length = Load<ISC_SHORT>(p);
            // The two-byte length prefix is clamped to 0..sqllen, so a bad length never reads past
            // the buffer.
            const auto bounded = std::clamp<int>(length, 0, var.sqllen);
            return Value::String(std::string(p + 2, static_cast<std::size_t>(bounded)));
        }
        case SQL_SHORT:
            return scaled(Load<ISC_SHORT>(p));
        case SQL_LONG:
            return scaled(Load<ISC_LONG>(p));
        case SQL_INT64:
            return scaled(Load<ISC_INT64>(p));
        case SQL_FLOAT:
            return Value::Float(Load<float>(p));
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            return Value::Float(Load<double>(p));
        case SQL_TYPE_DATE:
            return Value::DateTime(Load<ISC_DATE>(p) - kDateOffset);
        case SQL_TYPE_TIME:
            // A time becomes the fraction of a day. Example: 432000000 units gives 0.5.
            return Value::DateTime(Load<ISC_TIME>(p) / kTimeUnitsPerDay);
        case SQL_TIMESTAMP: {
            const auto ts = Load<ISC_TIMESTAMP>(p);
            // Example: date 15019 and time 432000000 give (15019 - 15018) + 0.5 = 1.5, the reverse
            // of the conversion in Execute.
            return Value::DateTime((ts.timestamp_date - kDateOffset) + ts.timestamp_time / kTimeUnitsPerDay);
        }
        case SQL_BOOLEAN:
            return Value::Boolean(*p != 0);
        case SQL_BLOB: {
            const ClientApi& api = Client();
            // The column holds only the blob's id; the content is read separately, in segments of
            // up to 8192 bytes, and appended in order.
            auto id = Load<ISC_QUAD>(p);
            isc_blob_handle blob = 0;
            ISC_STATUS_ARRAY status{};
            api.open_blob2(status, database_->Handle(), transaction_->Handle(), &blob, &id, 0, nullptr);
            CheckStatus(status, "open blob");
            std::string content;
            char segment[8192];
            for (;;) {
                unsigned short got = 0;
                const ISC_STATUS rc = api.get_segment(status, &blob, &got, sizeof segment, segment);
                // isc_segment reports a partly read segment, so reading goes on. Any other nonzero
                // return ends the loop.
                if (rc != 0 && rc != isc_segment) {
                    break;
                }
                content.append(segment, got);
            }
            // The end of the blob and a partial segment count as success. The blob is closed
            // before a real failure is reported, and the status of closing is ignored.
            const bool failed = status[1] != 0 && status[1] != isc_segstr_eof && status[1] != isc_segment;
            ISC_STATUS_ARRAY closeStatus{};
            api.close_blob(closeStatus, &blob);
            if (failed) {
                CheckStatus(status, "read blob");
            }
            // Text and binary blobs alike come back as a String of their bytes.
            return Value::String(std::move(content));
        }
        case SQL_NULL:
            return {};
        default:
            // The error names the column, taken from columns_ filled in Prepare.
            throw DbError("Unsupported column type in " + columns_[static_cast<std::size_t>(index)].name);
    }
}

}  // namespace platform::db
