// Flattening: a field's appearance painted as a form XObject at its widget's rectangle, then the
// field removed from the form and its widgets from their pages. A field is deleted only once
// every visible widget of it was painted; one whose value cannot be painted stays in place.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "pdf/document/fennic.h"
#include "pdf/file/base/unique_name.h"

namespace pdf {
namespace {

// Annotation flags that keep a widget off the screen: Hidden and NoView.
constexpr std::int32_t kHiddenFlags = 0x02 | 0x20;
// The prefix of the resource names the flattened appearances are registered under.
constexpr std::string_view kFieldResourcePrefix = "FennicField";
// The content streams that wrap a page's own content, so drawing appended after it starts from
// the default graphics state.
constexpr std::string_view kWrapStart = "q\n";
constexpr std::string_view kWrapEnd = "Q\n";

template <class T>
T* Cast(TPDFObject* object, char tag) {
    return object != nullptr && object->Tag() == tag ? static_cast<T*>(object) : nullptr;
}

TPDFObject* Resolved(TPDFObject* object) {
    if (auto* ref = Cast<TPDFIndRef>(object, TPDFObject::kTagIndRef)) {
        return ref->Resolve();
    }
    return object;
}

TPDFDictionary* DictOf(TPDFObject* object) {
    return Cast<TPDFDictionary>(Resolved(object), TPDFObject::kTagDictionary);
}

bool SameRef(const TPDFObject* item, std::int32_t number, std::int32_t generation) {
    const auto* ref = item != nullptr && item->Tag() == TPDFObject::kTagIndRef
                          ? static_cast<const TPDFIndRef*>(item)
                          : nullptr;
    return ref != nullptr && ref->RefNumber() == number && ref->RefGeneration() == generation;
}

// The numbers of an array of `count` numbers; false when it is not one.
template <std::size_t N>
bool ReadNumbers(TPDFObject* value, std::array<double, N>& out) {
    auto* array = Cast<TPDFArray>(Resolved(value), TPDFObject::kTagArray);
    if (array == nullptr || array->Count() < static_cast<int>(N)) {
        return false;
    }
    for (std::size_t i = 0; i < N; ++i) {
        auto* number =
            Cast<TPDFNumeric>(Resolved(array->GetItem(static_cast<int>(i))), TPDFObject::kTagNumeric);
        if (number == nullptr || !std::isfinite(number->GetValue())) {
            return false;
        }
        out[i] = number->GetValue();
    }
    return true;
}

bool IsHidden(const TPDFField& widget) {
    auto* flags = Cast<TPDFNumeric>(Resolved(widget.Dictionary()->GetValue("F")), TPDFObject::kTagNumeric);
    return flags != nullptr && (flags->GetInteger() & kHiddenFlags) != 0;
}

// The box the appearance's /BBox covers once its /Matrix is applied: what the viewer maps onto
// the widget's rectangle.
bool AppearanceBox(TPDFStream& stream, TPDFCapturedPage& captured) {
    std::array<double, 4> box{};
    if (!ReadNumbers(stream.GetDictionary()->GetValue("BBox"), box)) {
        return false;
    }
    std::array<double, 6> m = {1, 0, 0, 1, 0, 0};
    if (!ReadNumbers(stream.GetDictionary()->GetValue("Matrix"), m)) {
        m = {1, 0, 0, 1, 0, 0};
    }
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (const double x : {box[0], box[2]}) {
        for (const double y : {box[1], box[3]}) {
            const double tx = m[0] * x + m[2] * y + m[4];
            const double ty = m[1] * x + m[3] * y + m[5];
            minX = std::min(minX, tx);
            maxX = std::max(maxX, tx);
            minY = std::min(minY, ty);
            maxY = std::max(maxY, ty);
        }
    }
    if (!(maxX - minX > 0) || !(maxY - minY > 0)) {
        return false;
    }
    captured.width = maxX - minX;
    captured.height = maxY - minY;
    captured.x_offset = minX;
    captured.y_offset = minY;
    return true;
}

bool IsWrapStream(TPDFObject* item, std::string_view data) {
    auto* stream = Cast<TPDFStream>(Resolved(item), TPDFObject::kTagStream);
    if (stream == nullptr || stream->GetRawData() != data) {
        return false;
    }
    auto* tag = Cast<TPDFName>(stream->GetDictionary()->GetValue(TPDFPageTree::kContentTagKey, true),
                               TPDFObject::kTagName);
    return tag != nullptr && tag->GetValue() == TPDFPageTree::kContentTagValue;
}

}  // namespace

int TFennic::FlattenFieldToPage(std::int32_t index) {
    return FlattenFieldWithOptions(index, 1);
}

int TFennic::FlattenFieldWithOptions(std::int32_t index, std::int32_t regenerate) {
    try {
        const std::int32_t remembered = selected_->PageTree().SelectedPage();
        struct Reselect {
            TPDFPageTree& tree;
            std::int32_t page;
            ~Reselect() { tree.SelectPage(page); }
        } reselect{selected_->PageTree(), remembered};

        TFennicFieldAccess field = FieldByIndex(index);
        if (!field || field->Dictionary() == nullptr) {
            return 0;
        }
        const int kind = field->Kind();
        if (kind < TPDFField::kText || kind > TPDFField::kSignature) {
            return 0;
        }
        // The widgets: the field itself, or each of its kids.
        std::vector<std::unique_ptr<TPDFField>> kids;
        std::vector<TPDFField*> widgets;
        if (field->KidCount() == 0) {
            widgets.push_back(field.get());
        } else {
            for (int i = 1; i <= field->KidCount(); ++i) {
                // A kid that is no dictionary (a dangling reference, a number) has nothing to paint.
                if (auto kid = field->Kid(i); kid != nullptr && kid->Dictionary() != nullptr) {
                    widgets.push_back(kid.get());
                    kids.push_back(std::move(kid));
                }
            }
        }
        // Every widget is checked before anything is painted, so that a field is either
        // flattened whole or left as it was.
        std::vector<std::pair<TPDFField*, TPDFIndRef*>> toPaint;
        for (TPDFField* widget : widgets) {
            TPDFIndRef* appearance = FieldAppearance(*widget, regenerate);
            const PaintResult check = DrawFieldAppearance(*widget, nullptr);
            if (check == PaintResult::kFailed && (appearance != nullptr || !widget->GetValue().empty())) {
                return 0;
            }
            if (check == PaintResult::kPainted && appearance == nullptr && !widget->GetValue().empty() &&
                (kind == TPDFField::kText || kind == TPDFField::kChoice)) {
                return 0;
            }
            if (check == PaintResult::kPainted && appearance != nullptr) {
                toPaint.emplace_back(widget, appearance);
            }
        }
        for (const auto& [widget, appearance] : toPaint) {
            DrawFieldAppearance(*widget, appearance);
        }
        kids.clear();
        DeleteFormField(index);
        return 1;
    } catch (...) {
        return 0;
    }
}

// The appearance stream to paint: the state appearance for check boxes and radio buttons, the
// normal appearance otherwise, rebuilt from the value first when asked and a builder is there.
TPDFIndRef* TFennic::FieldAppearance(TPDFField& field, std::int32_t regenerate) {
    const int kind = field.RawKind();
    TPDFIndRef* ref = nullptr;
    if (kind == TPDFField::kCheckBox || kind == TPDFField::kRadioGroup) {
        // The state appearance is always drawn anew from the widget's own entries.
        ref = field.StateAppearance();
    } else {
        TPDFForm* form = selected_->Form();
        if (regenerate != 0 && form != nullptr && form->OnBuildAppearance &&
            (kind == TPDFField::kText || kind == TPDFField::kPushButton || kind == TPDFField::kChoice)) {
            form->OnBuildAppearance(field);
        }
        TPDFDictionary* ap = DictOf(field.Dictionary()->GetValue("AP"));
        ref = ap != nullptr ? Cast<TPDFIndRef>(ap->GetValue("N"), TPDFObject::kTagIndRef) : nullptr;
    }
    return ref != nullptr && Cast<TPDFStream>(ref->Resolve(), TPDFObject::kTagStream) != nullptr ? ref
                                                                                                 : nullptr;
}

// With an appearance: paints it at the widget's rectangle on the widget's page. Without: only
// tells whether the widget could be painted (kNothing for hidden or empty widgets).
TFennic::PaintResult TFennic::DrawFieldAppearance(TPDFField& field, TPDFIndRef* appearance) {
    if (IsHidden(field) || !(field.Width() > 0) || !(field.Height() > 0)) {
        return PaintResult::kNothing;
    }
    const int page = WidgetPage(field);
    if (page <= 0) {
        return PaintResult::kFailed;
    }
    if (appearance == nullptr) {
        return PaintResult::kPainted;
    }
    auto* stream = Cast<TPDFStream>(appearance->Resolve(), TPDFObject::kTagStream);
    if (stream == nullptr) {
        return PaintResult::kFailed;
    }
    stream->GetDictionary()->SetValue("Subtype", stream->Owner().NewName("Form"));
    TPDFPageTree& tree = selected_->PageTree();
    tree.SelectPage(page);
    if (tree.SelectedPage() != page) {
        return PaintResult::kFailed;
    }
    WrapPageContentOnce();
    TPDFCapturedPage captured;
    captured.resource_name = std::string(kFieldResourcePrefix) + NewUniqueName8();
    if (!AppearanceBox(*stream, captured)) {
        captured.width = field.Width();
        captured.height = field.Height();
    }
    tree.AddXObjectResource(captured.resource_name, *appearance);
    tree.Painter().DrawCapturedPage(captured, field.Left(), field.Top(), field.Width(), field.Height());
    return PaintResult::kPainted;
}

// The page /P names when that object is a page of the tree, else the page found by looking.
int TFennic::WidgetPage(TPDFField& field) {
    const int named = field.PageNumber();
    const TPDFIndRef* pageRef = field.PageRef();
    const std::vector<TPDFIndRef*>& pages = selected_->PageReferences();
    if (named > 0 && pageRef != nullptr && static_cast<std::size_t>(named) <= pages.size() &&
        SameRef(pages[static_cast<std::size_t>(named) - 1], pageRef->RefNumber(), pageRef->RefGeneration())) {
        return named;
    }
    return FindWidgetPage(field);
}

// The page whose /Annots holds the widget's own reference; its /P is set to it. 0 when none.
int TFennic::FindWidgetPage(TPDFField& field) {
    auto* own = Cast<TPDFIndRef>(field.Reference(), TPDFObject::kTagIndRef);
    if (own == nullptr) {
        return 0;
    }
    const std::vector<TPDFIndRef*>& pages = selected_->PageReferences();
    for (std::size_t i = 0; i < pages.size(); ++i) {
        TPDFDictionary* page = DictOf(pages[i]);
        auto* annots = page != nullptr
                           ? Cast<TPDFArray>(Resolved(page->GetValue("Annots")), TPDFObject::kTagArray)
                           : nullptr;
        if (annots == nullptr) {
            continue;
        }
        for (int k = 0; k < annots->Count(); ++k) {
            if (SameRef(annots->GetItem(k), own->RefNumber(), own->RefGeneration())) {
                const int number = static_cast<int>(i) + 1;
                field.SetPage(number, pages[i]);
                return number;
            }
        }
    }
    return 0;
}

// Puts the selected page's own content between "q" and "Q" the first time the page gets a
// flattened field, so the appended drawing starts from the default graphics state.
void TFennic::WrapPageContentOnce() {
    TPDFPageTree& tree = selected_->PageTree();
    TPDFDictionary* page = tree.SelectedPageDictionary();
    auto* contents = page != nullptr
                         ? Cast<TPDFArray>(Resolved(page->GetValue("Contents")), TPDFObject::kTagArray)
                         : nullptr;
    if (contents == nullptr || contents->Count() < 2 || IsWrapStream(contents->GetItem(0), kWrapStart)) {
        return;
    }
    const auto wrapStream = [&](std::string_view data) {
        TPDFStream* stream = selected_->Pool().NewStream(data, false);
        stream->GetDictionary()->SetValue(
            TPDFPageTree::kContentTagKey,
            selected_->Pool().NewName(std::string(TPDFPageTree::kContentTagValue)));
        return selected_->AddObjectRef(stream);
    };
    contents->Insert(contents->Count() - 1, wrapStream(kWrapEnd));
    contents->Insert(0, wrapStream(kWrapStart));
    // The page tree holds the page's streams in order: prepare them again.
    tree.SelectPage(tree.SelectedPage());
}

int TFennic::FindFieldPage(std::int32_t index) {
    try {
        TFennicFieldAccess field = FieldByIndex(index);
        if (!field || field->Dictionary() == nullptr) {
            return 0;
        }
        return WidgetPage(*field.get());
    } catch (...) {
        return 0;
    }
}

int TFennic::MoveFieldWidget(std::int32_t index, std::int32_t page) {
    try {
        TPDFPageTree& tree = selected_->PageTree();
        const std::int32_t remembered = tree.SelectedPage();
        TFennicFieldAccess field = FieldByIndex(index);
        if (!field || field->Dictionary() == nullptr) {
            return 0;
        }
        auto* own = Cast<TPDFIndRef>(field->Reference(), TPDFObject::kTagIndRef);
        const int current = field->PageNumber();
        if (own != nullptr && current > 0) {
            tree.SelectPage(current);
            if (tree.SelectedPage() == current) {
                tree.RemoveWidgetFromSelectedPage(*own, field->Dictionary());
            }
        }
        int result = 0;
        tree.SelectPage(page);
        if (own != nullptr && page >= 1 && tree.SelectedPage() == page) {
            if (TPDFIndRef* pageRef = tree.SelectedPageRef()) {
                field->SetPage(page, pageRef);
            }
            tree.AddWidgetAnnotation(*own);
            result = 1;
        }
        tree.SelectPage(remembered);
        return result;
    } catch (...) {
        return 0;
    }
}

// Takes the references of the field and of its kids out of the /Annots of the pages they sit on:
// the page of the tree its /P names, else the page found by looking.
void TFennic::RemoveWidgetReferences(TPDFField& field) {
    TPDFPageTree& tree = selected_->PageTree();
    const auto removeFrom = [&](TPDFField& widget) {
        auto* own = Cast<TPDFIndRef>(widget.Reference(), TPDFObject::kTagIndRef);
        if (own == nullptr) {
            return;
        }
        TPDFIndRef* pageRef = WidgetPage(widget) > 0 ? widget.PageRef() : nullptr;
        if (pageRef != nullptr) {
            tree.RemoveWidgetFromPage(*own, nullptr, pageRef);
        }
    };
    removeFrom(field);
    for (int i = 1; i <= field.KidCount(); ++i) {
        if (auto kid = field.Kid(i)) {
            removeFrom(*kid);
        }
    }
}

// The widgets of a check box or radio group are its kids and no fields of their own: once the
// field goes they are emptied with it, so that no widget is left behind in the file.
void TFennic::EmptyWidgetKids(TPDFField& field) {
    const int kind = field.RawKind();
    if (kind != TPDFField::kCheckBox && kind != TPDFField::kRadioGroup) {
        return;
    }
    for (int i = 1; i <= field.KidCount(); ++i) {
        auto kid = field.Kid(i);
        if (kid != nullptr && kid->Dictionary() != nullptr && kid->Dictionary() != field.Dictionary()) {
            kid->Dictionary()->ClearEntries();
            kid->Dictionary()->SetChanged(true);
        }
    }
}

int TFennic::DeleteFormField(std::int32_t index) {
    try {
        TFennicFieldAccess field = FieldByIndex(index);
        if (!field) {
            return 0;
        }
        if (field.IsKid()) {
            if (field->Dictionary() != nullptr) {
                RemoveWidgetReferences(*field.get());
            }
            field->DetachFromParent();
            return 0;
        }
        if (field->Dictionary() != nullptr) {
            RemoveWidgetReferences(*field.get());
            EmptyWidgetKids(*field.get());
        }
        selected_->Form()->DeleteField(index - 1);
        return 1;
    } catch (...) {
        return 0;
    }
}

}  // namespace pdf
