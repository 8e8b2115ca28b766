#pragma once

// The read interface of a dataset (fields, rows, navigation) that the report engine and the
// windows see. It knows no database; writing rows is the database layer's business.

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// The read side of a dataset, as the report engine and the windows see it. The database layer
// implements it over Firebird; MemoryDataset implements it over rows held in memory (tests, and
// the Excel import's staging table).
//
// Text is Windows-1252 bytes. Date-time values are days since 1899-12-30 with the time of day as
// the fraction, the form the stored reports and the template language compute with.

enum class FieldType {
    Unknown,
    String,   // CHAR, VARCHAR
    Integer,  // SMALLINT, INTEGER, BIGINT
    Float,    // FLOAT, DOUBLE PRECISION, NUMERIC/DECIMAL
    Boolean,
    Date,
    Time,
    DateTime,  // TIMESTAMP
    Memo,      // text BLOB
    Blob,      // binary BLOB (pictures among them)
};

class Field {
  public:
    virtual ~Field() = default;

    virtual const std::string& Name() const = 0;
    virtual FieldType Type() const = 0;
    // Declared size of a string field in characters; 0 for other types.
    virtual int Size() const = 0;

    virtual bool IsNull() const = 0;
    // Conversions follow the usual dataset rules: a null reads as "", 0, false or 0.0.
    virtual std::string AsString() const = 0;
    virtual std::int64_t AsInteger() const = 0;
    virtual double AsFloat() const = 0;
    virtual bool AsBoolean() const = 0;
    virtual double AsDateTime() const = 0;
};

// An opaque position that GotoBookmark can return to while the row still exists.
using Bookmark = std::string;

class Dataset {
  public:
    virtual ~Dataset() = default;

    virtual const std::string& Name() const = 0;
    virtual bool Active() const = 0;

    virtual int FieldCount() const = 0;
    virtual Field& FieldAt(int index) = 0;
    // Case-insensitive (ASCII) lookup; nullptr when there is no such field.
    virtual Field* FindField(const std::string& name) = 0;

    virtual void First() = 0;
    virtual void Next() = 0;
    virtual void Prior() = 0;
    virtual void Last() = 0;
    // Eof after Next ran past the last row, or on an empty dataset; Bof likewise at the start.
    virtual bool Eof() const = 0;
    virtual bool Bof() const = 0;
    virtual bool IsEmpty() const = 0;

    // How many times the dataset was positioned on a row (a move, a bookmark, a locate, a
    // re-read), also on the row it already stood on. A detail compares it with the count it saw
    // last, so that it goes back to its first record whenever its master is positioned.
    virtual std::uint64_t PositionCount() const = 0;

    virtual Bookmark GetBookmark() const = 0;
    // False when the bookmarked row is gone; the position is then unchanged.
    virtual bool GotoBookmark(const Bookmark& bookmark) = 0;

    // Controls bound to the dataset stop following it while the counter is above zero, so
    // that a report can walk the rows without the windows repainting each step.
    virtual void DisableControls() = 0;
    virtual void EnableControls() = 0;
    virtual bool ControlsDisabled() const = 0;
};

}  // namespace platform
