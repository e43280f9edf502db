// A small document-object tree: plain nodes, elements and attributes, all holding UTF-8 bytes.
#pragma once

#include <string>
#include <vector>

namespace GUI_Common {

class DOMElement;
class DOMAttribute;

class DOMNode {
public:
    enum NodeType { kPlainNode = 0, kElementNode = 1, kAttributeNode = 2 };
    using NodeList = std::vector<DOMNode*>;

    DOMNode() : DOMNode(kPlainNode, nullptr) {}
    virtual ~DOMNode();

    DOMNode(const DOMNode&) = delete;
    DOMNode& operator=(const DOMNode&) = delete;

    virtual std::string getName() const { return "unknown"; }
    virtual std::string getValue() const { return std::string(); }
    virtual void dump(int depth) const;
    virtual void dumpSelf(int depth) const;

    int getNodeType() const { return mType; }
    DOMElement* getParent() const { return mParent; }
    const NodeList* getChildren() const { return mChildren; }
    bool hasChildren() const { return mChildren && !mChildren->empty(); }
    DOMNode* getFirstChild() const { return hasChildren() ? mChildren->front() : nullptr; }
    // The node takes ownership of child.
    void addChild(DOMNode* child);
    // Takes the first occurrence out of the list without deleting it.
    void removeChild(DOMNode* child);

    const std::string& getText() const { return mText; }
    void setText(const std::string& text) { mText = text; }
    void appendText(const std::string& text) { mText += text; }
    // The text as a decimal number, read the same way whatever the process locale. *ok (when
    // given) tells whether the whole text, blanks around it aside, was a finite number.
    double getTextAsDouble(bool* ok) const;

    void removeDescendantsNamed(const std::string& name);
    static void removeNamed(class DOMNodeHandle* handle, const std::string& name);
    static bool isEqual(const DOMNode* a, const DOMNode* b);

protected:
    DOMNode(int type, DOMElement* parent) : mType(type), mParent(parent) {}

private:
    int mType;
    NodeList* mChildren = nullptr;
    DOMElement* mParent;
    std::string mText;
};

class DOMAttribute : public DOMNode {
public:
    DOMAttribute(const std::string& name, const std::string& value, DOMElement* parent)
        : DOMNode(kAttributeNode, parent), mName(name), mValue(value) {}

    std::string getName() const override { return mName; }
    std::string getValue() const override { return mValue; }

private:
    std::string mName;
    std::string mValue;
};

class DOMElement : public DOMNode {
public:
    using AttributeList = std::vector<DOMAttribute*>;

    explicit DOMElement(const std::string& name, DOMElement* parent = nullptr)
        : DOMNode(kElementNode, parent), mName(name) {}
    ~DOMElement() override;

    std::string getName() const override { return mName; }
    void dumpSelf(int depth) const override;

    const AttributeList* getAttributes() const { return mAttributes; }
    // The element takes ownership of attribute.
    void addAttribute(DOMAttribute* attribute);
    void addAttribute(const std::string& name, const std::string& value);
    DOMAttribute* findAttribute(const std::string& name) const;
    bool hasAttribute(const std::string& name) const { return findAttribute(name) != nullptr; }
    std::string getAttribute(const std::string& name) const;

private:
    std::string mName;
    AttributeList* mAttributes = nullptr;
};

// Owning cell for the root of a tree. Deleting the cell releases the tree it still holds.
class DOMNodeHandle {
public:
    DOMNodeHandle() = default;
    explicit DOMNodeHandle(DOMNode* node) : mNode(node) {}
    ~DOMNodeHandle() { release(); }

    DOMNodeHandle(const DOMNodeHandle&) = delete;
    DOMNodeHandle& operator=(const DOMNodeHandle&) = delete;

    void set(DOMNode* node) { mNode = node; }
    DOMNode* get() const { return mNode; }
    void dump() const {
        if (mNode) mNode->dump(0);
    }
    // Deletes the held tree, if any.
    void release() {
        delete mNode;
        mNode = nullptr;
    }

private:
    DOMNode* mNode = nullptr;
};

}  // namespace GUI_Common
