// The object-level reader and the security handler. The revision 6 password hash (64 or more
// rounds of AES-128-CBC over up to 12 KiB and a SHA-2 digest) is compared with the same
// algorithm over OpenSSL's primitives; reading every object of a file whose objects all sit in
// one large object stream shows that each object costs one lookup, not a pass over the stream.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "pdf/file/crypto/openssl_reference.h"
#include "pdf/file/objects/objects.h"
#include "pdf/file/security/security.h"
#include "pdf/file/smart/smart_document.h"
#include "pdf/file/smart/smart_reader.h"
#include "pdf/file/smart/test_fixtures.h"
#include "testsupport/pdf_builder.h"

namespace {

using pdf::test::OpenSslReference;

// Starts from SHA-256 of the input. Each round encrypts 64 copies of password + K + extra with
// AES-128-CBC, keyed by K's first 16 bytes with its next 16 as IV. The sum of the first 16 cipher
// bytes mod 3 picks the next digest, e.g. 16 bytes of 0xFF sum to 4080, giving SHA-256. The result
// is the final K's first 32 bytes.
void ReferenceHashR6(OpenSslReference& ssl, std::string_view input, std::string_view password,
                     std::string_view extra, std::string& hash) {
    std::string k;
    ssl.Hash(OpenSslReference::Digest::kSHA256, input, k);
    std::string block;
    std::string e;
    for (int round = 0;; ++round) {
        std::string unit(password);
        unit += k;
        unit += extra;
        block.clear();
        // Sixty-four copies keep the block a multiple of 16 bytes. In the first round it is (14 +
        // 32 + 48) * 64 = 6016 bytes.
        for (int i = 0; i < 64; ++i) {
            block += unit;
        }
        ssl.AesCbc(true, std::string_view(k).substr(0, 16), std::string_view(k).substr(16, 16), block, e);
        unsigned sum = 0;
        for (int i = 0; i < 16; ++i) {
            sum += static_cast<unsigned char>(e[static_cast<std::size_t>(i)]);
        }
        const OpenSslReference::Digest digests[] = {OpenSslReference::Digest::kSHA256,
                                                    OpenSslReference::Digest::kSHA384,
                                                    OpenSslReference::Digest::kSHA512};
        ssl.Hash(digests[sum % 3], e, k);
        // No exit before round index 63, i.e. at least 64 rounds. At index 63 the loop ends only
        // if the last cipher byte is at most 32, and the bound rises by one each round after.
        if (round >= 63 && static_cast<int>(static_cast<unsigned char>(e.back())) <= round - 31) {
            break;
        }
    }
    hash = k.substr(0, 32);
}

const std::string kPassword = "owner password";
// The password followed by eight salt bytes.
const std::string kInput = kPassword + "saltsalt";
const std::string kExtra(48, 'U');

void OursHashR6(benchmark::State& state) {
    std::string hash;
    for (auto _ : state) {
        pdf::TSmartPDFCrypt::ComputeHashR6(kInput, kPassword, hash, kExtra);
        benchmark::DoNotOptimize(hash.data());
    }
}
BENCHMARK(OursHashR6)->Name("Ours/SecurityHashR6");

void ReferenceHashR6Case(benchmark::State& state) {
    // Constructed outside the timed loop, so only the hashing is measured.
    OpenSslReference ssl;
    std::string hash;
    for (auto _ : state) {
        ReferenceHashR6(ssl, kInput, kPassword, kExtra, hash);
        benchmark::DoNotOptimize(hash.data());
    }
}
BENCHMARK(ReferenceHashR6Case)->Name("Reference/SecurityHashR6");

// The header lists "number offset" pairs, with offsets counted from the start of the bodies since
// /First is the header's length. Each body is 30 bytes for a one-digit index, so the header starts
// "2 0 3 30 ".
std::string ObjectStreamFile(int objects) {
    std::string header;
    std::string bodies;
    for (int i = 0; i < objects; ++i) {
        header += std::to_string(i + 2) + " " + std::to_string(bodies.size()) + " ";
        bodies += "<< /Index " + std::to_string(i) + " /Name (object) >> ";
    }
    const std::string data = header + bodies;
    testsupport::CompressedEntries entries;
    for (int i = 0; i < objects; ++i) {
        // Object i + 2 lies in stream object 1 at index i.
        entries[i + 2] = {1, i};
    }
    // The size objects + 2 covers object 0, the stream object and every stored object.
    return testsupport::XRefStreamPdf(
        {{1, "<< /Type /ObjStm /N " + std::to_string(objects) + " /First " + std::to_string(header.size()) +
                 " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream"}},
        entries, objects + 2, "");
}

void ReadObjectStream(benchmark::State& state) {
    const std::string file = ObjectStreamFile(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // A new reader and pool each iteration, so every run starts from the bare file bytes.
        pdf::TSmartPDFReader reader(file);
        pdf::TPDFStructure pool;
        for (std::int32_t n = 2; n < state.range(0) + 2; ++n) {
            benchmark::DoNotOptimize(reader.GetObject(n, &pool));
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(ReadObjectStream)->Name("Smart/ReadObjectStream")->Arg(1000)->Arg(20000);

// The two-file merge of a one-page file with a file whose pages sit ten to a leaf node: the
// second file's pages are found in one walk of its tree, so the time grows with the pages.
std::string LeafNodeFile(int pages) {
    // Catalog 1, root node 2 and one empty content stream 3 shared by every page. Numbering then
    // runs leaf, its ten pages, next leaf: leaf 4 holds pages 5 to 14 and leaf 15 holds 16 to 25.
    std::vector<testsupport::PdfObject> objects{{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                                {3, "<< /Length 0 >>\nstream\n\nendstream"}};
    // Integer division drops a remainder, e.g. 25 pages build 2 leaves and 20 pages.
    const int leaves = pages / 10;
    std::string rootKids;
    int next = 4;
    for (int leaf = 0; leaf < leaves; ++leaf) {
        const int leafNumber = next++;
        rootKids += std::to_string(leafNumber) + " 0 R ";
        std::string kids;
        for (int k = 0; k < 10; ++k) {
            kids += std::to_string(next) + " 0 R ";
            objects.push_back(
                {next++, "<< /Type /Page /Parent " + std::to_string(leafNumber) + " 0 R /Contents 3 0 R >>"});
        }
        // A leaf is appended after its pages, so the object list is not in number order.
        objects.push_back({leafNumber, "<< /Type /Pages /Parent 2 0 R /Kids [ " + kids + "] /Count 10 >>"});
    }
    objects.push_back(
        {2, "<< /Type /Pages /Kids [ " + rootKids + "] /Count " + std::to_string(leaves * 10) + " >>"});
    return testsupport::ClassicPdf(objects, "/Root 1 0 R");
}

void MergeLeafNodeFile(benchmark::State& state) {
    // Ten pages, exactly one leaf.
    const std::string first = LeafNodeFile(10);
    const std::string second = LeafNodeFile(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        pdf::test::MemoryStream out;
        benchmark::DoNotOptimize(pdf::MergeTwoSmartFiles(first, second, out));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(MergeLeafNodeFile)
    ->Name("Smart/MergeLeafNodeFile")
    ->Arg(2000)
    ->Arg(8000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
