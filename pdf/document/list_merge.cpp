// The one-pass list merge. The first input's view lives through the whole run and collects what
// every later input adds to it (pages root, form, outlines); it is written last. Each later input
// is opened, joined and written at once, then dropped, except for the outline objects a later
// input may still change (the outline root and the last top-level item), which are held as
// copies in final numbering until nothing can change them any more.
#include "pdf/document/list_merge.h"

#include <algorithm>
#include <exception>
#include <map>
#include <memory>
#include <vector>

#include "pdf/file/smart/smart_document.h"
#include "pdf/file/smart/smart_info.h"
#include "pdf/file/smart/smart_reader.h"
#include "pdf/file/smart/smart_writer.h"

namespace pdf {
namespace {

// The scratch pool for written objects is renewed once it holds more than this many objects,
// so that writing a large input keeps memory bounded.
constexpr std::size_t kMaxScratchObjects = 100;

TPDFDictionary* AsDict(TPDFObject* object) {
    return object != nullptr && object->Tag() == TPDFObject::kTagDictionary
               ? static_cast<TPDFDictionary*>(object)
               : nullptr;
}

TPDFIndRef* AsRef(TPDFObject* object) {
    return object != nullptr && object->Tag() == TPDFObject::kTagIndRef ? static_cast<TPDFIndRef*>(object)
                                                                        : nullptr;
}

class StopMerge : public std::exception {
  public:
    explicit StopMerge(TListMergeStop stop) : stop_(stop) {}
    TListMergeStop Stop() const { return stop_; }

  private:
    TListMergeStop stop_;
};

// One input with its reader and merge view; the bytes outlive both.
struct Input {
    std::string bytes;
    std::unique_ptr<TSmartPDFReader> reader;
    std::unique_ptr<TSmartPDFDocument> view;
};

// A reference in final numbering and the object it names, when that object is a dictionary
// this run can still change. `held` tells that the object is a held copy, not the first view's.
struct OutlineObject {
    std::int32_t number = 0;
    std::int32_t generation = 0;
    TPDFDictionary* dictionary = nullptr;
    bool held = false;
};

class OnePassMerge {
  public:
    OnePassMerge(const TListMergeLoader& load, TStream& output) : load_(load), writer_(output) {}

    void Run(std::size_t count, const TListMergeProgress& progress) {
        count_ = count;
        OpenFirst();
        if (progress) {
            progress(1, count);
        }
        for (std::size_t k = 1; k < count; ++k) {
            current_ = k;
            JoinAndWrite(k);
            if (progress) {
                progress(k + 1, count);
            }
        }
        Finish();
    }

    std::size_t Current() const { return current_; }

  private:
    std::unique_ptr<Input> Open(std::size_t index) {
        auto input = std::make_unique<Input>();
        if (!load_(index, input->bytes)) {
            throw StopMerge(TListMergeStop::kInputMissing);
        }
        input->reader = std::make_unique<TSmartPDFReader>(input->bytes);
        input->view = std::make_unique<TSmartPDFDocument>(*input->reader);
        {
            TSmartPDFInfo info(*input->reader, false, u"");
            if (info.GetSecurityInfo(0) != "0") {
                throw StopMerge(TListMergeStop::kInputEncrypted);
            }
        }
        if (input->reader->Status() != kSmartReady) {
            throw StopMerge(TListMergeStop::kInputUnreadable);
        }
        input->reader->PrepareTrailer();
        PrepareMergeInput(*input->view);
        return input;
    }

    void OpenFirst() {
        current_ = 0;
        first_ = Open(0);
        TSmartPDFDocument& d1 = *first_->view;
        writer_.WriteHeader("1.4");
        rootNumber_ = d1.PagesRef()->RefNumber();
        rootGeneration_ = d1.PagesRef()->RefGeneration();
        d1.CreateAcroForm();
        highest_ = d1.MaxObjectNumber();
        if (d1.HasOutlines()) {
            TPDFIndRef* ref = d1.GetOutlinesRef();
            outlines_ = {ref->RefNumber(), ref->RefGeneration(), d1.GetOutlinesDict(), false};
            std::vector<TPDFIndRef*> items;
            d1.CollectOutlineItems(items);
            TPDFIndRef* last = items.back();
            lastItem_ = {last->RefNumber(), last->RefGeneration(),
                         AsDict(d1.GetObject(last->RefNumber(), nullptr)), false};
            hasOutlines_ = true;
        }
    }

    // The same joins, in the same order, as merging the output so far with this input.
    void JoinAndWrite(std::size_t index) {
        std::unique_ptr<Input> input = Open(index);
        TSmartPDFDocument& d1 = *first_->view;
        TSmartPDFDocument& d2 = *input->view;
        const std::int32_t delta = highest_;
        const std::int32_t r2Number = d2.PagesRef()->RefNumber();
        const std::int32_t r2Generation = d2.PagesRef()->RefGeneration();
        d2.FillInheritedPageAttributes();
        d2.SetPagesParent(rootNumber_ - delta, rootGeneration_);
        d1.AppendPageTree(MovedObjectNumber(r2Number, delta), r2Generation, d2.PageCount());
        if (d2.HasAcroForm()) {
            TPDFArray* fields = d2.GetFieldsArray();
            TPDFArray* calcOrder = d2.GetCalcOrderArray();
            const bool needAppearances = d2.GetNeedAppearances();
            // Merged two at a time, the output so far is read again for every later input and
            // its form gets the view's additions each time; they reach the output when the
            // fields are appended, which needs both /Fields arrays.
            if (index >= 2 && fields != nullptr && d1.AcroForm() != nullptr &&
                d1.GetFieldsArray() != nullptr) {
                DefaultAcroFormAdditions(*d1.AcroForm(),
                                         [&d1](TPDFIndRef& r) { return d1.ResolveForForm(r); });
            }
            d1.AppendFormFields(fields, calcOrder, needAppearances, delta);
        }
        std::map<std::int32_t, OutlineObject*> toHold;
        if (d2.HasOutlines()) {
            JoinOutlines(d2, delta, toHold);
        }
        WriteView(d2, delta, &toHold, PlaceholderGeneration(index));
        highest_ = MovedObjectNumber(d2.MaxObjectNumber(), delta);
    }

    // Merged two at a time, the output of every pass but the last is read and written again, and
    // a missing object's "null" becomes an object of generation 0 there. Pass 1 writes inputs 0
    // and 1, pass k input k; the last pass is count - 1.
    TPlaceholderGeneration PlaceholderGeneration(std::size_t index) const {
        const std::size_t pass = std::max<std::size_t>(index, 1);
        return pass + 1 < count_ ? TPlaceholderGeneration::kZero : TPlaceholderGeneration::kOwn;
    }

    void JoinOutlines(TSmartPDFDocument& d2, std::int32_t delta,
                      std::map<std::int32_t, OutlineObject*>& toHold) {
        std::vector<TPDFIndRef*> theirs;
        d2.CollectOutlineItems(theirs);
        TPDFIndRef* theirLast = theirs.back();
        if (!hasOutlines_) {
            TPDFIndRef* ref = d2.GetOutlinesRef();
            first_->view->SetOutlinesRef(ref, delta);
            outlines_ = {MovedObjectNumber(ref->RefNumber(), delta), ref->RefGeneration(), nullptr, true};
            toHold[ref->RefNumber()] = &outlines_;
            lastItem_ = {MovedObjectNumber(theirLast->RefNumber(), delta), theirLast->RefGeneration(),
                         nullptr, true};
            // An item that is the outline root itself is never linked on.
            if (theirLast->RefNumber() != ref->RefNumber()) {
                toHold[theirLast->RefNumber()] = &lastItem_;
            }
            hasOutlines_ = true;
            return;
        }
        d2.SetOutlineParents(theirs, outlines_.number - delta, outlines_.generation);
        TPDFIndRef* otherFirst = d2.GetOutlineItemRef("First");
        if (otherFirst != nullptr) {
            if (TPDFDictionary* first = AsDict(d2.GetObject(otherFirst->RefNumber(), nullptr))) {
                first->SetValue("Prev",
                                first->Owner().NewIndRef(lastItem_.number - delta, lastItem_.generation));
                d2.SetChangedObject(otherFirst->RefNumber(), first);
            }
            if (lastItem_.dictionary != nullptr) {
                lastItem_.dictionary->SetValue("Next", lastItem_.dictionary->Owner().NewIndRef(
                                                           MovedObjectNumber(otherFirst->RefNumber(), delta),
                                                           otherFirst->RefGeneration()));
                Record(lastItem_);
            }
        }
        JoinOutlineCounts(d2, delta);
        // The chain walked from the outline root now runs on into this input's items, unless
        // the last item so far is no dictionary and so could not be linked.
        if (otherFirst != nullptr && lastItem_.dictionary != nullptr) {
            Release(lastItem_);
            lastItem_ = {MovedObjectNumber(theirLast->RefNumber(), delta), theirLast->RefGeneration(),
                         nullptr, true};
            toHold[theirLast->RefNumber()] = &lastItem_;
        }
    }

    void JoinOutlineCounts(TSmartPDFDocument& d2, std::int32_t delta) {
        TPDFDictionary* outlines = outlines_.dictionary;
        if (outlines == nullptr) {
            return;
        }
        const auto countOf = [](TPDFDictionary* dict) -> const TPDFNumeric* {
            TPDFObject* value = dict == nullptr ? nullptr : dict->GetValue("Count");
            return value != nullptr && value->Tag() == TPDFObject::kTagNumeric
                       ? static_cast<TPDFNumeric*>(value)
                       : nullptr;
        };
        const TPDFNumeric* ownCount = countOf(outlines);
        const TPDFNumeric* otherCount = countOf(d2.GetOutlinesDict());
        const double total = (ownCount != nullptr ? ownCount->GetValue() : 0) +
                             (otherCount != nullptr ? otherCount->GetValue() : 0);
        outlines->SetValue("Count", outlines->Owner().NewNumeric(total));
        TPDFIndRef* otherLast = d2.GetOutlineItemRef("Last");
        if (AsRef(outlines->GetValue("Last")) != nullptr && otherLast != nullptr) {
            outlines->SetValue("Last",
                               outlines->Owner().NewIndRef(MovedObjectNumber(otherLast->RefNumber(), delta),
                                                           otherLast->RefGeneration()));
        }
        Record(outlines_);
    }

    // A changed object of the first view is recorded there; a held copy is written at its release.
    void Record(const OutlineObject& object) {
        if (!object.held && object.dictionary != nullptr) {
            first_->view->SetChangedObject(object.number, object.dictionary);
        }
    }

    // Writes a held copy that nothing will change any more.
    void Release(OutlineObject& object) {
        if (!object.held || object.dictionary == nullptr || object.number == outlines_.number) {
            return;
        }
        WriteMergedObject(writer_, object.number, *object.dictionary);
        object.dictionary = nullptr;
    }

    // Writes every object of the view moved by delta; the objects a later input may change are
    // kept as copies instead (when they are dictionaries) and written when released.
    void WriteView(TSmartPDFDocument& view, std::int32_t delta,
                   std::map<std::int32_t, OutlineObject*>* toHold, TPlaceholderGeneration placeholder) {
        auto scratch = std::make_unique<TPDFStructure>();
        for (const std::int32_t number : view.ObjectNumbers()) {
            if (scratch->Count() > kMaxScratchObjects) {
                scratch = std::make_unique<TPDFStructure>();
            }
            TPDFObject* object = view.GetObject(number, scratch.get());
            if (toHold != nullptr) {
                const auto hold = toHold->find(number);
                if (hold != toHold->end() && AsDict(object) != nullptr) {
                    TPDFDictionary* copy = AsDict(held_.ParseObject(object->SaveToString()));
                    if (copy != nullptr) {
                        copy->OffsetReferences(delta);
                        hold->second->dictionary = copy;
                        continue;
                    }
                }
            }
            WriteMovedObject(writer_, view, number, object, delta, *scratch, placeholder);
        }
    }

    void Finish() {
        Release(lastItem_);
        if (outlines_.held && outlines_.dictionary != nullptr) {
            WriteMergedObject(writer_, outlines_.number, *outlines_.dictionary);
        }
        WriteView(*first_->view, 0, nullptr, PlaceholderGeneration(0));
        TPDFDictionary* trailer = first_->reader->FirstTrailer();
        ClearReferenceGenerations(*trailer);
        trailer->SetValue("Size", trailer->Owner().NewNumeric(static_cast<double>(highest_) + 1));
        writer_.WriteXRefAndTrailer(*trailer);
    }

    const TListMergeLoader& load_;
    TSmartPDFWriter writer_;
    std::unique_ptr<Input> first_;
    TPDFStructure held_;
    std::int32_t rootNumber_ = 0;
    std::int32_t rootGeneration_ = 0;
    std::int32_t highest_ = 0;
    bool hasOutlines_ = false;
    OutlineObject outlines_;
    OutlineObject lastItem_;
    std::size_t current_ = 0;
    std::size_t count_ = 0;
};

}  // namespace

TListMergeResult MergeFilesInOnePass(std::size_t count, const TListMergeLoader& load, TStream& output,
                                     const TListMergeProgress& progress) {
    OnePassMerge merge(load, output);
    TListMergeResult result;
    const auto stopAt = [&](TListMergeStop stop) {
        const std::size_t k = merge.Current() + 1;
        result.merged = k <= 2 ? 0 : static_cast<int>(k - 1);
        result.stop = stop;
    };
    if (count < 2) {
        result.stop = TListMergeStop::kFailed;
        return result;
    }
    try {
        merge.Run(count, progress);
        result.merged = static_cast<int>(count);
    } catch (const StopMerge& stop) {
        stopAt(stop.Stop());
    } catch (const EWriteError&) {
        // Nothing of the output stands: no file counts as merged.
        result.merged = 0;
        result.stop = TListMergeStop::kOutputFailed;
    } catch (const std::exception&) {
        stopAt(TListMergeStop::kFailed);
    }
    return result;
}

}  // namespace pdf
