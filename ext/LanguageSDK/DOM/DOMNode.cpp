/*
 * Implements an XML-style tree whose nodes own their children and whose elements own their
 * attributes, both in lists made on the first add and null until then. Deleting a node frees
 * everything below it, so a node must be heap-allocated and sit in one child list at most.
 * Lookups, removal by name and comparison read those lists directly and treat a null child list as
 * no children.
 */
#include "DOM/DOMNode.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

namespace GUI_Common {

// Trees may be arbitrarily deep when built by hand, so teardown, comparison and the walks
// below keep their own work lists instead of recursing.

DOMNode::~DOMNode() {
    if (!mChildren) {
        return;
    }
    // The child list is moved out first, and each node below hands over its own list before it is
    // deleted. The nested destructor call then finds mChildren null and returns at once, so stack
    // use stays constant at any depth.
    NodeList pending(std::move(*mChildren));
    delete mChildren;
    mChildren = nullptr;
    while (!pending.empty()) {
        DOMNode* node = pending.back();
        pending.pop_back();
        if (node->mChildren) {
            pending.insert(pending.end(), node->mChildren->begin(), node->mChildren->end());
            delete node->mChildren;
            node->mChildren = nullptr;
        }
        delete node;
    }
}

void DOMNode::dump(int depth) const {
    std::vector<std::pair<const DOMNode*, int>> pending{{this, depth}};
    while (!pending.empty()) {
        auto [node, d] = pending.back();
        pending.pop_back();
        node->dumpSelf(d);
        if (node->mChildren) {
            // Children go on the stack in reverse so that the first child is popped first, which
            // gives document order: for A(B(C), D) the visits are A, B, C, D at depths 0, 1, 2, 1.
            for (auto it = node->mChildren->rbegin(); it != node->mChildren->rend(); ++it) {
                pending.emplace_back(*it, d + 1);
            }
        }
    }
}

void DOMNode::dumpSelf(int) const {}

void DOMNode::addChild(DOMNode* child) {
    if (!mChildren) {
        mChildren = new NodeList;
    }
    mChildren->push_back(child);
}

// Unlinks the first matching pointer without deleting it, so the caller owns the child afterwards.
// A pointer that is not in the list is ignored.
void DOMNode::removeChild(DOMNode* child) {
    if (!mChildren) {
        return;
    }
    auto it = std::find(mChildren->begin(), mChildren->end(), child);
    if (it != mChildren->end()) {
        mChildren->erase(it);
    }
}

double DOMNode::getTextAsDouble(bool* ok) const {
    const char* begin = mText.data();
    const char* end = begin + mText.size();
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (begin < end && blank(*begin)) ++begin;
    while (end > begin && blank(end[-1])) --end;
    if (begin < end && *begin == '+') ++begin;  // from_chars takes no plus sign
    double value = 0.0;
    auto [ptr, ec] = std::from_chars(begin, end, value);
    // Good means the whole trimmed text was used and is finite. " +2.5 " gives 2.5 and true;
    // "12px" gives false but still returns the parsed 12; empty text gives 0.0 and false.
    bool good = begin < end && ec == std::errc() && ptr == end && std::isfinite(value);
    if (!good && ec != std::errc()) {
        value = 0.0;
    }
    if (ok) {
        *ok = good;
    }
    return value;
}

// Tests descendants only, not this node itself. A match goes with its whole subtree.
void DOMNode::removeDescendantsNamed(const std::string& name) {
    std::vector<DOMNode*> pending{this};
    while (!pending.empty()) {
        DOMNode* node = pending.back();
        pending.pop_back();
        if (!node->mChildren) {
            continue;
        }
        NodeList& list = *node->mChildren;
        // The index stays put after an erase because the next sibling slides into the slot. Only
        // surviving children are queued, so no deleted node is visited later.
        for (size_t i = 0; i < list.size();) {
            if (list[i]->getName() == name) {
                delete list[i];
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                pending.push_back(list[i]);
                ++i;
            }
        }
    }
}

void DOMNode::removeNamed(DOMNodeHandle* handle, const std::string& name) {
    if (!handle || !handle->get()) {
        return;
    }
    // A matching root has no parent list here to be erased from, so it is dealt with through the
    // handle.
    if (handle->get()->getName() == name) {
        handle->release();
    } else {
        handle->get()->removeDescendantsNamed(name);
    }
}

bool DOMNode::isEqual(const DOMNode* a, const DOMNode* b) {
    std::vector<std::pair<const DOMNode*, const DOMNode*>> pending{{a, b}};
    while (!pending.empty()) {
        auto [x, y] = pending.back();
        pending.pop_back();
        // The same pointer, or null on both sides, counts as equal; null on one side only does
        // not.
        if (x == y) {
            continue;
        }
        if (!x || !y || x->mType != y->mType || x->getName() != y->getName()) {
            return false;
        }
        if (x->mType != kElementNode) {
            continue;
        }
        const auto* ex = static_cast<const DOMElement*>(x);
        const auto* ey = static_cast<const DOMElement*>(y);
        const DOMElement::AttributeList* ax = ex->getAttributes();
        const DOMElement::AttributeList* ay = ey->getAttributes();
        // A null attribute list differs from an empty one, whereas the child counts further down
        // treat the two alike.
        if ((ax == nullptr) != (ay == nullptr)) {
            return false;
        }
        if (ax) {
            if (ax->size() != ay->size()) {
                return false;
            }
            // Attributes are compared by position, so a="1" b="2" does not equal b="2" a="1".
            for (size_t i = 0; i < ax->size(); ++i) {
                if ((*ax)[i]->getName() != (*ay)[i]->getName() || (*ax)[i]->getValue() != (*ay)[i]->getValue()) {
                    return false;
                }
            }
        }
        size_t nx = x->mChildren ? x->mChildren->size() : 0;
        size_t ny = y->mChildren ? y->mChildren->size() : 0;
        if (nx != ny) {
            return false;
        }
        for (size_t i = 0; i < nx; ++i) {
            pending.emplace_back((*x->mChildren)[i], (*y->mChildren)[i]);
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------

DOMElement::~DOMElement() {
    if (mAttributes) {
        for (DOMAttribute* attribute : *mAttributes) {
            delete attribute;
        }
        delete mAttributes;
    }
}

void DOMElement::dumpSelf(int) const {
    if (mAttributes) {
        for (const DOMAttribute* attribute : *mAttributes) {
            (void)attribute;
        }
    }
}

// Takes ownership, and appends without looking for an existing attribute of that name. With
// duplicates, findAttribute returns the one added first.
void DOMElement::addAttribute(DOMAttribute* attribute) {
    if (!mAttributes) {
        mAttributes = new AttributeList;
    }
    mAttributes->push_back(attribute);
}

void DOMElement::addAttribute(const std::string& name, const std::string& value) {
    addAttribute(new DOMAttribute(name, value, this));
}

DOMAttribute* DOMElement::findAttribute(const std::string& name) const {
    if (!mAttributes) {
        return nullptr;
    }
    for (DOMAttribute* attribute : *mAttributes) {
        if (attribute->getName() == name) {
            return attribute;
        }
    }
    return nullptr;
}

// A missing attribute and one with an empty value both give an empty string; findAttribute tells
// them apart.
std::string DOMElement::getAttribute(const std::string& name) const {
    const DOMAttribute* attribute = findAttribute(name);
    return attribute ? attribute->getValue() : std::string();
}

}  // namespace GUI_Common
