#pragma once
// Character maps: the code map of every font (UTF-16 unit -> the byte codes the font
// expects) and the reader of CMap programs such as a font's /ToUnicode stream.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/file/base/buffer.h"

namespace pdf {

// The names of the predefined CMaps of the PDF standard.
inline constexpr std::array<std::string_view, 165> kPredefinedCMapNames = {{
    "78-EUC-H",
    "78-EUC-V",
    "78-H",
    "78-RKSJ-H",
    "78-RKSJ-V",
    "78-V",
    "78ms-RKSJ-H",
    "78ms-RKSJ-V",
    "83pv-RKSJ-H",
    "90ms-RKSJ-H",
    "90ms-RKSJ-V",
    "90msp-RKSJ-H",
    "90msp-RKSJ-V",
    "90pv-RKSJ-H",
    "90pv-RKSJ-V",
    "Add-H",
    "Add-RKSJ-H",
    "Add-RKSJ-V",
    "Add-V",
    "Adobe-CNS1-0",
    "Adobe-CNS1-1",
    "Adobe-CNS1-2",
    "Adobe-CNS1-3",
    "Adobe-CNS1-4",
    "Adobe-CNS1-5",
    "Adobe-CNS1-6",
    "Adobe-GB1-0",
    "Adobe-GB1-1",
    "Adobe-GB1-2",
    "Adobe-GB1-3",
    "Adobe-GB1-4",
    "Adobe-GB1-5",
    "Adobe-Japan1-0",
    "Adobe-Japan1-1",
    "Adobe-Japan1-2",
    "Adobe-Japan1-3",
    "Adobe-Japan1-4",
    "Adobe-Japan1-5",
    "Adobe-Japan1-6",
    "Adobe-Korea1-0",
    "Adobe-Korea1-1",
    "Adobe-Korea1-2",
    "B5-H",
    "B5-V",
    "B5pc-H",
    "B5pc-V",
    "CNS-EUC-H",
    "CNS-EUC-V",
    "CNS1-H",
    "CNS1-V",
    "CNS2-H",
    "CNS2-V",
    "ETen-B5-H",
    "ETen-B5-V",
    "ETenms-B5-H",
    "ETenms-B5-V",
    "ETHK-B5-H",
    "ETHK-B5-V",
    "EUC-H",
    "EUC-V",
    "Ext-H",
    "Ext-RKSJ-H",
    "Ext-RKSJ-V",
    "Ext-V",
    "GB-EUC-H",
    "GB-EUC-V",
    "GB-H",
    "GB-V",
    "GBK-EUC-H",
    "GBK-EUC-V",
    "GBK2K-H",
    "GBK2K-V",
    "GBKp-EUC-H",
    "GBKp-EUC-V",
    "GBpc-EUC-H",
    "GBpc-EUC-V",
    "GBT-EUC-H",
    "GBT-EUC-V",
    "GBT-H",
    "GBT-V",
    "GBTpc-EUC-H",
    "GBTpc-EUC-V",
    "H",
    "Hankaku",
    "Hiragana",
    "HKdla-B5-H",
    "HKdla-B5-V",
    "HKdlb-B5-H",
    "HKdlb-B5-V",
    "HKgccs-B5-H",
    "HKgccs-B5-V",
    "HKm314-B5-H",
    "HKm314-B5-V",
    "HKm471-B5-H",
    "HKm471-B5-V",
    "HKscs-B5-H",
    "HKscs-B5-V",
    "Identity-H",
    "Identity-V",
    "Katakana",
    "KSC-EUC-H",
    "KSC-EUC-V",
    "KSC-H",
    "KSC-Johab-H",
    "KSC-Johab-V",
    "KSC-V",
    "KSCms-UHC-H",
    "KSCms-UHC-HW-H",
    "KSCms-UHC-HW-V",
    "KSCms-UHC-V",
    "KSCpc-EUC-H",
    "KSCpc-EUC-V",
    "NWP-H",
    "NWP-V",
    "RKSJ-H",
    "RKSJ-V",
    "Roman",
    "UniCNS-UCS2-H",
    "UniCNS-UCS2-V",
    "UniCNS-UTF16-H",
    "UniCNS-UTF16-V",
    "UniCNS-UTF32-H",
    "UniCNS-UTF32-V",
    "UniCNS-UTF8-H",
    "UniCNS-UTF8-V",
    "UniGB-UCS2-H",
    "UniGB-UCS2-V",
    "UniGB-UTF16-H",
    "UniGB-UTF16-V",
    "UniGB-UTF32-H",
    "UniGB-UTF8-H",
    "UniGB-UTF8-V",
    "UniJIS-UCS2-H",
    "UniJIS-UCS2-HW-H",
    "UniJIS-UCS2-HW-V",
    "UniJIS-UCS2-V",
    "UniJIS-UTF16-H",
    "UniJIS-UTF16-V",
    "UniJIS-UTF32-H",
    "UniJIS-UTF32-V",
    "UniJIS-UTF8-H",
    "UniJIS-UTF8-V",
    "UniJIS2004-UTF16-H",
    "UniJIS2004-UTF16-V",
    "UniJIS2004-UTF32-H",
    "UniJIS2004-UTF32-V",
    "UniJIS2004-UTF8-H",
    "UniJIS2004-UTF8-V",
    "UniJISPro-UCS2-HW-V",
    "UniJISPro-UCS2-V",
    "UniJISPro-UTF8-V",
    "UniJISX0213-UTF32-H",
    "UniJISX0213-UTF32-V",
    "UniJISX02132004-UTF32-H",
    "UniJISX02132004-UTF32-V",
    "UniKS-UCS2-H",
    "UniKS-UCS2-V",
    "UniKS-UTF16-H",
    "UniKS-UTF16-V",
    "UniKS-UTF32-H",
    "UniKS-UTF32-V",
    "UniKS-UTF8-H",
    "UniKS-UTF8-V",
    "V",
    "WP-Symbol",
}};

// Keys of one input size mapped to values of one target size. Keys stay ascending; a key
// added twice keeps both values and lookups answer with the first one added.
class TOstrelPDFLibraryCMapSection {
  public:
    TOstrelPDFLibraryCMapSection(std::int32_t input_size, std::int32_t target_size)
        : input_size_(input_size), target_size_(target_size) {}

    void Insert(std::uint32_t key, std::string_view bytes);
    [[nodiscard]] bool Has(std::uint32_t key) const;
    // The value bytes of key; empty when absent.
    [[nodiscard]] std::string GetBytes(std::uint32_t key) const;
    // The value as a number: the byte for target size 1, the big-endian 16-bit value for
    // size 2, 0 for other sizes or when the key is absent.
    [[nodiscard]] std::uint32_t GetValue(std::uint32_t key) const;

    [[nodiscard]] std::int32_t InputSize() const { return input_size_; }
    [[nodiscard]] std::int32_t TargetSize() const { return target_size_; }
    [[nodiscard]] std::size_t Count() const { return keys_.size(); }

  private:
    [[nodiscard]] std::optional<std::size_t> Find(std::uint32_t key) const;

    std::vector<std::uint32_t> keys_;
    std::string values_;  // target_size_ bytes per key, parallel to keys_
    std::int32_t input_size_;
    std::int32_t target_size_;
};

struct TCMapRange {
    std::uint32_t low = 0;
    std::uint32_t high = 0;
};
struct TCMapCIDRange {
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    std::uint32_t first_cid = 0;
};
struct TCMapBFRange {
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    std::array<char16_t, 4> destination{};  // missing units are 0
};

class TOstrelPDFLibraryCMap {
  public:
    TOstrelPDFLibraryCMap() = default;

    void Clear();
    // Adds key -> bytes to the section (input size, bytes.size()), making it when missing.
    void AddMapping(std::int32_t input_size, std::uint32_t key, std::string_view bytes);
    // The bytes of code: the first section of that input size that has the code, or that
    // has the space (32) in its place; with nothing found (or for an identity map) the
    // two-byte big-endian code for input size 2, false for other sizes.
    bool Lookup(std::int32_t input_size, std::uint32_t code, std::string& bytes) const;
    // The value of the first section of that input size (0: any) that has the key; else 0.
    [[nodiscard]] std::uint32_t GetValue(std::int32_t input_size, std::uint32_t key) const;
    void SetIdentity() { identity_ = true; }
    void AddCodespaceRange(std::uint32_t low, std::uint32_t high, std::int32_t byte_count);
    void AddBFRange(std::uint32_t low, std::uint32_t high, std::u16string_view destination);
    void AddCIDRange(std::uint32_t low, std::uint32_t high, std::uint32_t cid);

    [[nodiscard]] bool Identity() const { return identity_; }
    [[nodiscard]] bool SingleByte() const { return single_byte_; }
    void SetSingleByte() { single_byte_ = true; }
    [[nodiscard]] std::uint8_t CMapType() const { return cmap_type_; }
    void SetCMapType(std::uint8_t type) { cmap_type_ = type; }
    [[nodiscard]] const std::string& UseCMapName() const { return usecmap_name_; }
    void SetUseCMapName(std::string name) { usecmap_name_ = std::move(name); }

    [[nodiscard]] const std::vector<TOstrelPDFLibraryCMapSection>& Sections() const { return sections_; }
    [[nodiscard]] const std::vector<TCMapRange>& CodespaceRanges() const { return codespace_; }
    [[nodiscard]] const std::vector<TCMapCIDRange>& CIDRanges() const { return cid_ranges_; }
    [[nodiscard]] const std::vector<TCMapBFRange>& BFRanges() const { return bf_ranges_; }

  private:
    std::vector<TOstrelPDFLibraryCMapSection> sections_;
    std::vector<TCMapRange> codespace_;
    std::vector<TCMapCIDRange> cid_ranges_;
    std::vector<TCMapBFRange> bf_ranges_;
    bool identity_ = false;
    std::uint8_t cmap_type_ = 0;
    bool single_byte_ = false;
    std::string usecmap_name_;
};

// Reads the PostScript text of a CMap into a new map. Malformed entries are skipped; the
// parse never fails as a whole.
class TOstrelPDFLibraryCMapParser {
  public:
    TOstrelPDFLibraryCMapParser() = default;

    [[nodiscard]] TOstrelPDFLibraryCMap Parse(std::string_view text);
    // Parses the buffer's text from its position; the position moves past what was read.
    [[nodiscard]] TOstrelPDFLibraryCMap Parse(TZembBuffer& buffer);

    // A token in angle brackets is the hexadecimal value of its digits, any other token a
    // decimal integer; anything else (or a value beyond 32 bits) is not a number.
    static std::optional<std::uint32_t> ParseNumberToken(std::string_view token);

  private:
    std::string_view NextToken();
    void AddBFEntry(TOstrelPDFLibraryCMap& map, std::string_view low, std::string_view high,
                    std::string_view destination);
    void AddCIDEntry(TOstrelPDFLibraryCMap& map, std::string_view low, std::string_view high,
                     std::string_view cid);

    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace pdf
