/*
 * Parses the text of a character map into a map object and answers code lookups on it. A section
 * keeps its keys sorted beside one flat byte string holding target-size bytes per key, and the map
 * holds one section per pair of input size and target size, filled through AddMapping. The parser
 * does not touch the sections: it reads the text one token at a time, switches state on the begin
 * and end keywords, and fills the codespace, bfrange and CID-range lists, the type, the
 * single-byte flag and the usecmap name. The token just before each begin keyword gives that
 * block's entry count. The buffer overload parses the rest of a buffer and leaves the buffer just
 * after the last token read.
 */
#include "pdf/document/cmap.h"

#include <algorithm>
#include <charconv>

#include "pdf/file/base/numbers.h"

namespace pdf {

// ---- section ----

void TOstrelPDFLibraryCMapSection::Insert(std::uint32_t key, std::string_view bytes) {
    // Every value is cut or zero-padded to exactly the target size, so value i starts at byte i
    // times the target size; with target size 2, the bytes "A" are stored as "A\0".
    std::string value(bytes.substr(0, static_cast<std::size_t>(target_size_)));
    value.resize(static_cast<std::size_t>(target_size_), '\0');
    // After any equal keys, so that the first value added for a key stays the one found.
    const auto it = std::upper_bound(keys_.begin(), keys_.end(), key);
    const auto index = static_cast<std::size_t>(it - keys_.begin());
    keys_.insert(it, key);
    // The value goes into the same slot as its key, which keeps keys_ and values_ parallel: the
    // key at index 3 with target size 2 starts at byte 6.
    values_.insert(index * static_cast<std::size_t>(target_size_), value);
}

// Binary search that returns the slot index, not a byte offset; lower_bound lands on the first of
// several equal keys, which is the one Insert left in front.
std::optional<std::size_t> TOstrelPDFLibraryCMapSection::Find(std::uint32_t key) const {
    const auto it = std::lower_bound(keys_.begin(), keys_.end(), key);
    if (it == keys_.end() || *it != key) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(it - keys_.begin());
}

bool TOstrelPDFLibraryCMapSection::Has(std::uint32_t key) const {
    return Find(key).has_value();
}

// A missing key gives an empty string; a present key always gives exactly target-size bytes.
std::string TOstrelPDFLibraryCMapSection::GetBytes(std::uint32_t key) const {
    const auto index = Find(key);
    if (!index) {
        return {};
    }
    const auto size = static_cast<std::size_t>(target_size_);
    return values_.substr(*index * size, size);
}

std::uint32_t TOstrelPDFLibraryCMapSection::GetValue(std::uint32_t key) const {
    // Only one- and two-byte targets read as numbers; wider targets and missing keys both give 0,
    // so 0 does not tell a missing key from a stored zero.
    if (target_size_ != 1 && target_size_ != 2) {
        return 0;
    }
    const std::string bytes = GetBytes(key);
    if (bytes.empty()) {
        return 0;
    }
    const auto b0 = static_cast<unsigned char>(bytes[0]);
    if (target_size_ == 1) {
        return b0;
    }
    // Two-byte values are read high byte first: the bytes 0x01 0x41 give 0x0141, that is 321.
    return (static_cast<std::uint32_t>(b0) << 8) | static_cast<unsigned char>(bytes[1]);
}

// ---- map ----

void TOstrelPDFLibraryCMap::Clear() {
    // Only the sections and the three range lists are emptied; the identity, single-byte, type and
    // name settings are left as they are.
    sections_.clear();
    codespace_.clear();
    cid_ranges_.clear();
    bf_ranges_.clear();
}

// The section is found by a linear search on input size and value length, so values of one input
// size but different lengths go to separate sections; a new pair appends a section.
void TOstrelPDFLibraryCMap::AddMapping(std::int32_t input_size, std::uint32_t key, std::string_view bytes) {
    const auto target = static_cast<std::int32_t>(bytes.size());
    for (auto& section : sections_) {
        if (section.InputSize() == input_size && section.TargetSize() == target) {
            section.Insert(key, bytes);
            return;
        }
    }
    sections_.emplace_back(input_size, target);
    sections_.back().Insert(key, bytes);
}

// Identity maps skip the sections. Otherwise the first section of the requested input size that
// holds either the code or code 32 decides the result, and later sections are not consulted.
bool TOstrelPDFLibraryCMap::Lookup(std::int32_t input_size, std::uint32_t code, std::string& bytes) const {
    bytes.clear();
    if (!identity_) {
        for (const auto& section : sections_) {
            if (section.InputSize() != input_size) {
                continue;
            }
            if (section.Has(code)) {
                bytes = section.GetBytes(code);
                return true;
            }
            // A character the font cannot show comes out as its space.
            if (section.Has(32)) {
                bytes = section.GetBytes(32);
                return true;
            }
        }
    }
    // With no answer from the sections, a two-byte code falls back to its own bytes, high first:
    // 0x1234 gives 0x12 0x34. A one-byte code fails with bytes left empty.
    if (input_size == 2) {
        bytes.push_back(static_cast<char>((code >> 8) & 0xFF));
        bytes.push_back(static_cast<char>(code & 0xFF));
        return true;
    }
    return false;
}

// An input size of 0 searches sections of every size; the first section holding the key gives its
// number, which is 0 for values wider than two bytes.
std::uint32_t TOstrelPDFLibraryCMap::GetValue(std::int32_t input_size, std::uint32_t key) const {
    for (const auto& section : sections_) {
        if (input_size != 0 && section.InputSize() != input_size) {
            continue;
        }
        if (section.Has(key)) {
            return section.GetValue(key);
        }
    }
    return 0;
}

// The byte count is not stored; only the low and high bounds are kept.
void TOstrelPDFLibraryCMap::AddCodespaceRange(std::uint32_t low, std::uint32_t high,
                                              std::int32_t /*byte_count*/) {
    codespace_.push_back({low, high});
}

void TOstrelPDFLibraryCMap::AddBFRange(std::uint32_t low, std::uint32_t high,
                                       std::u16string_view destination) {
    TCMapBFRange range{low, high, {}};
    // At most four UTF-16 units of the destination are kept; longer destinations are cut.
    std::copy_n(destination.begin(), std::min<std::size_t>(destination.size(), 4), range.destination.begin());
    bf_ranges_.push_back(range);
}

void TOstrelPDFLibraryCMap::AddCIDRange(std::uint32_t low, std::uint32_t high, std::uint32_t cid) {
    cid_ranges_.push_back({low, high, cid});
}

// ---- parser ----

namespace {

bool IsEndOfLine(unsigned char c) {
    return c == 10 || c == 13;
}
bool IsWhite(unsigned char c) {
    return c == 0 || c == 9 || c == 12 || c == 32 || c == 10 || c == 13;
}
// White space, a comment start or a bracket ends a plain token; '<', '>', '/' and parentheses do
// not, so "x<00>" reads as one token.
bool IsDelimiter(unsigned char c) {
    return IsWhite(c) || c == '%' || c == '[' || c == ']';
}

// Only the outer angle brackets are checked here; the digits inside are checked by
// ParseNumberToken.
bool IsHexToken(std::string_view token) {
    return token.size() >= 2 && token.front() == '<' && token.back() == '>';
}

// Turns a code back into a bracketed hex token, so codes stepped through in a bfrange array take
// the same AddBFEntry path as bounds read from the text.
std::string HexCodeToken(std::uint32_t code) {
    return "<" + IntToHexText(static_cast<std::int64_t>(code), 4) + ">";
}

// Start lasts until begincmap, CMap holds between blocks, and each other state lasts from its
// begin keyword to the matching end keyword.
enum class State { Start, CMap, Codespace, BFChar, BFRange, CIDChar, CIDRange };

}  // namespace

// Bracketed tokens read as hex and the others as decimal: "<0041>" gives 65 and "12" gives 12.
// Empty content, a sign, inner spaces, any character that is not a digit of the base, and values
// above 32 bits all give nullopt.
std::optional<std::uint32_t> TOstrelPDFLibraryCMapParser::ParseNumberToken(std::string_view token) {
    int base = 10;
    if (IsHexToken(token)) {
        token = token.substr(1, token.size() - 2);
        base = 16;
    }
    if (token.empty()) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    const auto* end = token.data() + token.size();
    const auto [ptr, ec] = std::from_chars(token.data(), end, value, base);
    if (ec != std::errc() || ptr != end) {
        return std::nullopt;
    }
    return value;
}

// Skips white space, returns one token starting at pos_ and moves pos_ past it. No token is ever
// empty, so an empty view always means the data ran out, and callers stop on it.
std::string_view TOstrelPDFLibraryCMapParser::NextToken() {
    const std::size_t n = text_.size();
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(text_[i]); };
    std::size_t p = pos_;
    while (p < n && IsWhite(at(p))) {
        ++p;
    }
    if (p >= n) {
        pos_ = n;
        return {};
    }
    std::size_t end = p;
    const unsigned char c = at(p);
    // A comment is returned as a token, not skipped, so a comment inside a block takes a place in
    // the group being read.
    if (c == '%') {
        while (end < n && !IsEndOfLine(at(end))) {
            ++end;
        }
        if (end >= n) {
            end = std::string_view::npos;
        }
    } else if (c == '[' || c == ']') {
        end = p + 1;
    } else if (c != '<') {
        while (end < n && !IsDelimiter(at(end))) {
            ++end;
        }
        // A plain token that runs to the last byte, with no delimiter after it, is dropped as
        // well.
        if (end >= n) {
            end = std::string_view::npos;
        }
    } else if (p + 1 < n && at(p + 1) == '<') {
        // For "<<", the first '>' after the opener is found and two is added, so "<<a>>" ends just
        // past the second '>'; min keeps the end inside the data when only one '>' is left.
        end = text_.find('>', p + 2);
        if (end != std::string_view::npos) {
            end = std::min(end + 2, n);
        }
    } else {
        end = text_.find('>', p + 1);
        if (end != std::string_view::npos) {
            end += 1;
        }
    }
    if (end == std::string_view::npos) {
        // A token whose end is not in the data ends the parse.
        pos_ = n;
        return {};
    }
    pos_ = end;
    return text_.substr(p, end - p);
}

void TOstrelPDFLibraryCMapParser::AddBFEntry(TOstrelPDFLibraryCMap& map, std::string_view low,
                                             std::string_view high, std::string_view destination) {
    // Both bounds must have the same number of characters: "<00>" paired with "<0000>" is dropped.
    if (low.size() != high.size()) {
        return;
    }
    const auto lo = ParseNumberToken(low);
    const auto hi = ParseNumberToken(high);
    if (!lo || !hi) {
        return;
    }
    std::u16string units;
    if (IsHexToken(destination)) {
        // Each four hex digits make one UTF-16 unit and leftover digits are ignored: "<00410042>"
        // gives 0x0041 and 0x0042, while "<004>" gives no units.
        const std::size_t count = (destination.size() - 2) / 4;
        for (std::size_t i = 0; i < count; ++i) {
            const auto unit = ParseNumberToken("<" + std::string(destination.substr(1 + 4 * i, 4)) + ">");
            if (!unit) {
                return;
            }
            units.push_back(static_cast<char16_t>(*unit));
        }
    } else {
        // A bare destination must be a decimal number no larger than 0xFFFF; a name or any other
        // text drops the entry.
        const auto unit = ParseNumberToken(destination);
        if (!unit || *unit > 0xFFFF) {
            return;
        }
        units.push_back(static_cast<char16_t>(*unit));
    }
    // A four-character hex low bound such as "<20>" holds one byte and marks the whole map
    // single-byte; this code only ever sets the flag.
    if (!map.SingleByte() && low.size() == 4 && IsHexToken(low)) {
        map.SetSingleByte();
    }
    map.AddBFRange(*lo, *hi, units);
}

// Follows the same bound rules as AddBFEntry; the first CID may be written in decimal or hex.
void TOstrelPDFLibraryCMapParser::AddCIDEntry(TOstrelPDFLibraryCMap& map, std::string_view low,
                                              std::string_view high, std::string_view cid) {
    if (low.size() != high.size()) {
        return;
    }
    const auto lo = ParseNumberToken(low);
    const auto hi = ParseNumberToken(high);
    const auto first = ParseNumberToken(cid);
    if (!lo || !hi || !first) {
        return;
    }
    if (!map.SingleByte() && low.size() == 4 && IsHexToken(low)) {
        map.SetSingleByte();
    }
    map.AddCIDRange(*lo, *hi, *first);
}

TOstrelPDFLibraryCMap TOstrelPDFLibraryCMapParser::Parse(std::string_view text) {
    text_ = text;
    pos_ = 0;
    TOstrelPDFLibraryCMap map;
    std::string usecmap;
    State state = State::Start;
    // Entries still allowed in the current block; groups read after it reaches 0 are consumed but
    // not added.
    std::int64_t counter = 0;
    std::array<std::string_view, 3> group{};  // the tokens of the pair or triple being read
    std::size_t index = 0;
    std::string_view previous;

    for (;;) {
        const std::string_view token = NextToken();
        if (token.empty()) {
            break;
        }

        // The value after the key is read at once: 0 or 1 sets type 2, 2 sets type 1, and anything
        // else leaves the type unchanged. It becomes previous and skips every other check.
        if (token == "/CMapType") {
            const std::string_view type = NextToken();
            if (type == "0" || type == "1") {
                map.SetCMapType(2);
            } else if (type == "2") {
                map.SetCMapType(1);
            }
            if (type.empty()) {
                break;
            }
            previous = type;
            continue;
        }
        if (token == "usecmap") {
            // The name is the token before usecmap with its first character dropped, so "/Base
            // usecmap" keeps "Base". There is no state check, so this applies anywhere in the
            // text.
            usecmap = std::string(previous.empty() ? previous : previous.substr(1));
        }

        // begincmap enters the CMap state from any state, even in the middle of a block.
        if (token == "begincmap") {
            state = State::CMap;
        } else if (state == State::CMap) {
            State next = State::CMap;
            if (token == "begincodespacerange") {
                next = State::Codespace;
            } else if (token == "beginbfchar") {
                next = State::BFChar;
            } else if (token == "beginbfrange") {
                next = State::BFRange;
            } else if (token == "begincidchar") {
                next = State::CIDChar;
            } else if (token == "begincidrange") {
                next = State::CIDRange;
            }
            if (next != State::CMap) {
                state = next;
                // "2 beginbfchar" allows two entries. A hex or non-numeric count gives 0, so that
                // block is read but adds nothing.
                const auto count = ParseNumberToken(IsHexToken(previous) ? std::string_view{} : previous);
                counter = count ? *count : 0;
                index = 0;
            }
        } else if (state == State::Codespace) {
            if (token == "endcodespacerange") {
                state = State::CMap;
                counter = 0;
            } else {
                // Bounds are collected two at a time, and index returns to 0 after each pair
                // whether or not the pair was used.
                group[index++] = token;
                if (index == 2) {
                    if (counter > 0) {
                        const auto lo = ParseNumberToken(group[0]);
                        const auto hi = ParseNumberToken(group[1]);
                        if (lo && hi) {
                            // The byte count comes from the low bound's length: "<0000>" gives 2.
                            const auto bytes = static_cast<std::int32_t>((group[0].size() - 2) / 2);
                            map.AddCodespaceRange(*lo, *hi, bytes);
                        }
                        --counter;
                    }
                    index = 0;
                }
            }
        } else if (state == State::BFChar || state == State::CIDChar) {
            // bfchar and cidchar share this branch: each pair is a code followed by its
            // destination, and the code is passed as both bounds.
            if (token == (state == State::BFChar ? "endbfchar" : "endcidchar")) {
                state = State::CMap;
            } else {
                group[index++] = token;
                if (index == 2) {
                    if (counter > 0) {
                        if (state == State::BFChar) {
                            AddBFEntry(map, group[0], group[0], group[1]);
                        } else {
                            AddCIDEntry(map, group[0], group[0], group[1]);
                        }
                        --counter;
                    }
                    index = 0;
                }
            }
        } else if (state == State::BFRange) {
            if (token == "endbfrange") {
                state = State::CMap;
            } else {
                group[index++] = token;
                if (index == 3) {
                    index = 0;
                    if (counter > 0) {
                        // A third token other than "[" is the single destination for the whole
                        // range; "[" opens an array with one destination per code.
                        if (token != "[") {
                            AddBFEntry(map, group[0], group[1], token);
                        } else {
                            const auto lo = ParseNumberToken(group[0]);
                            const auto hi = ParseNumberToken(group[1]);
                            bool at_end = false;
                            if (lo && hi) {
                                // One destination per code; a short array takes the tokens
                                // after it, but the data's end stops the walk, so a huge
                                // range costs no more than the text is long.
                                for (std::uint64_t code = *lo; code <= *hi; ++code) {
                                    // When hi is below lo, no destination is read here, and the
                                    // skip below consumes the whole array.
                                    const std::string_view dest = NextToken();
                                    if (dest.empty()) {
                                        at_end = true;
                                        break;
                                    }
                                    const std::string key = HexCodeToken(static_cast<std::uint32_t>(code));
                                    AddBFEntry(map, key, key, dest);
                                    previous = dest;
                                }
                            }
                            // Skips tokens up to the closing bracket, which covers arrays longer
                            // than the range; running out of data here ends the whole parse.
                            while (!at_end) {
                                const std::string_view rest = NextToken();
                                if (rest.empty()) {
                                    at_end = true;
                                } else if (rest == "]") {
                                    break;
                                }
                            }
                            if (at_end) {
                                break;
                            }
                        }
                        // One array entry counts as a single entry, however many codes it covers.
                        --counter;
                    }
                }
            }
        } else if (state == State::CIDRange) {
            if (token == "endcidrange") {
                state = State::CMap;
            } else if (counter > 0) {
                group[index++] = token;
                if (index == 3) {
                    index = 0;
                    if (token == "[") {
                        counter = 0;  // the array form is not read: the rest of the block is skipped
                    } else {
                        AddCIDEntry(map, group[0], group[1], token);
                        --counter;
                    }
                }
            }
        }

        // Every handled token becomes previous, so the next begin keyword or usecmap reads its
        // count or name from it.
        previous = token;
        if (token == "endcmap") {
            break;
        }
    }
    // The usecmap name is only recorded; the named map is not loaded here.
    map.SetUseCMapName(std::move(usecmap));
    return map;
}

TOstrelPDFLibraryCMap TOstrelPDFLibraryCMapParser::Parse(TZembBuffer& buffer) {
    const std::int64_t start = buffer.Position();
    std::string text;
    // The rest of the buffer is copied and parsed. The position is then set just after the last
    // token read, or to the end if the parse ran out of data.
    buffer.ReadString(buffer.Length() - start, text);
    TOstrelPDFLibraryCMap map = Parse(text);
    buffer.SetPosition(start + static_cast<std::int64_t>(pos_));
    text_ = {};  // it pointed into the local copy
    return map;
}

}  // namespace pdf
