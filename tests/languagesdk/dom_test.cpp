/*
 * Parses small XML texts into DOM trees and checks names, texts, attributes, order and error
 * messages, then exercises the node operations on trees built by hand. parseData returns a handle
 * that owns its tree, or null after writing the error to stderr, so tests of bad input capture
 * stderr around the call. The pointers handed out by the helpers below are borrowed and last only
 * as long as that handle. The final tests drive expatpp directly, including a nested parser that
 * takes over one element.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DOM/DOMNode.h"
#include "DOM/DOMParser.h"
#include "expatpp/expatpp.h"

using GUI_Common::DOMAttribute;
using GUI_Common::DOMElement;
using GUI_Common::DOMNode;
using GUI_Common::DOMNodeHandle;
using GUI_Common::DOMParser;

namespace {

// Gives a borrowed pointer to the root, or null when parsing failed. The handle must outlive it.
const DOMElement* Root(const std::unique_ptr<DOMNodeHandle>& handle) {
    return handle ? static_cast<const DOMElement*>(handle->get()) : nullptr;
}

// Precondition: the node has a child list and child i is an element, since the cast is unchecked.
// The list is null for a node that never had a child.
const DOMElement* Child(const DOMNode* node, size_t i) {
    return static_cast<const DOMElement*>(node->getChildren()->at(i));
}

// A null list and an empty list both come back as an empty vector, so callers need not tell them
// apart.
std::vector<std::string> ChildNames(const DOMNode* node) {
    std::vector<std::string> names;
    if (node->getChildren()) {
        for (const DOMNode* child : *node->getChildren()) names.push_back(child->getName());
    }
    return names;
}

}  // namespace

// The text arrives in pieces around the child: " x ", then "y", then a line break. The line break
// is dropped and the blanks stay, which gives " x y".
TEST(DOMParser, TextIsJoinedAroundChildrenWithoutLineBreaks) {
    DOMParser parser;
    auto tree = parser.parseData(std::string("<a> x <b/>y\n</a>"));
    ASSERT_TRUE(tree);
    const DOMElement* a = Root(tree);
    EXPECT_EQ(a->getName(), "a");
    EXPECT_EQ(a->getText(), " x y");
    ASSERT_EQ(ChildNames(a), std::vector<std::string>{"b"});
    EXPECT_EQ(Child(a, 0)->getText(), "");
    EXPECT_EQ(Child(a, 0)->getParent(), a);
    EXPECT_EQ(a->getParent(), nullptr);
}

TEST(DOMParser, ContentRulesTable) {
    struct Case {
        const char* xml;
        const char* rootName;
        const char* text;
    };
    // Character references and the predefined entities are decoded, so &#65;&lt;&#x42; reads
    // "A<B". Comments and processing instructions split the text without leaving a trace in it.
    // Tabs and blanks count as text, line breaks do not.
    const Case cases[] = {
        {"<a>1 &amp; 2</a>", "a", "1 & 2"},
        {"<a>&#65;&lt;&#x42;</a>", "a", "A<B"},
        {"<!DOCTYPE a [<!ENTITY e \"boom\">]><a>x&e;y</a>", "a", "xy"},  // internal entities add no text
        {"<a>\t tab\r\n</a>", "a", " tab"},
        {"<?xml version=\"1.0\"?><!-- note --><a>t<?pi data?>u</a>", "a", "tu"},
        {"<x:a xmlns:x=\"urn:x\">n</x:a>", "x:a", "n"},  // prefixes stay as written
        {"<?xml version=\"1.0\" standalone=\"yes\"?><!DOCTYPE a SYSTEM \"a.dtd\"><a>s</a>", "a", "s"},
    };
    // One parser serves all the cases, so text or names left over from an earlier document would
    // show up in the next one.
    DOMParser parser;
    for (const Case& c : cases) {
        auto tree = parser.parseData(std::string(c.xml));
        ASSERT_TRUE(tree) << c.xml;
        EXPECT_EQ(Root(tree)->getName(), c.rootName) << c.xml;
        EXPECT_EQ(Root(tree)->getText(), c.text) << c.xml;
    }
}

TEST(DOMParser, AttributesKeepDocumentOrderAndCase) {
    DOMParser parser;
    auto tree = parser.parseData(std::string("<e z=\"1\" a=\"2\" M=\"3\"/>"));
    ASSERT_TRUE(tree);
    const DOMElement* e = Root(tree);
    ASSERT_NE(e->getAttributes(), nullptr);
    std::vector<std::string> order;
    for (const DOMAttribute* attribute : *e->getAttributes()) {
        order.push_back(attribute->getName() + "=" + attribute->getValue());
        EXPECT_EQ(attribute->getParent(), e);
        EXPECT_EQ(attribute->getNodeType(), DOMNode::kAttributeNode);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"z=1", "a=2", "M=3"}));
    // getAttribute cannot tell a missing attribute from an empty one, as both read "". Use
    // findAttribute, which gives null, or hasAttribute where the difference matters.
    EXPECT_EQ(e->getAttribute("missing"), "");
    EXPECT_EQ(e->findAttribute("m"), nullptr);
    ASSERT_NE(e->findAttribute("M"), nullptr);
    EXPECT_EQ(e->getAttribute("M"), "3");
    EXPECT_TRUE(e->hasAttribute("z"));
    EXPECT_FALSE(e->hasAttribute("Z"));
}

TEST(DOMParser, ErrorsWriteTwoLinesAndReturnNull) {
    struct Case {
        std::string xml;
        const char* lines;
    };
    const Case cases[] = {
        {"", "parseData - parser error   :no element found\n"
             "parseData - stopped at line:1 column:0 bytes:-1\n"},
        {"<a>\n<b></a>", "parseData - parser error   :mismatched tag\n"
                         "parseData - stopped at line:2 column:5 bytes:9\n"},
        {"<!DOCTYPE a SYSTEM \"a.dtd\"><a/>", "parseData - parser error   :document is not standalone\n"
                                              "parseData - stopped at line:1 column:19 bytes:19\n"},
    };
    DOMParser parser;
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        auto tree = parser.parseData(c.xml);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(tree, nullptr) << c.xml;
        EXPECT_EQ(err, c.lines) << c.xml;
    }
}

// A failed parse must not leave open elements behind, and a new parse must not touch trees
// returned earlier, since each handle owns its own tree.
TEST(DOMParser, ParserIsReusableAfterAnError) {
    DOMParser parser;
    testing::internal::CaptureStderr();
    EXPECT_EQ(parser.parseData(std::string("<a><b></a>")), nullptr);
    testing::internal::GetCapturedStderr();
    auto first = parser.parseData(std::string("<c k=\"v\"><d/></c>"));
    auto second = parser.parseData(std::string("<e/>"));
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_EQ(Root(first)->getName(), "c");  // an earlier tree stays with its owner
    EXPECT_EQ(ChildNames(Root(first)), std::vector<std::string>{"d"});
    EXPECT_EQ(Root(second)->getName(), "e");
}

TEST(DOMParser, DeepNestingFailsClearlyInsteadOfExhaustingTheStack) {
    // Builds depth elements inside one another, the root counted as the first level.
    auto nested = [](int depth) {
        std::string xml;
        for (int i = 0; i < depth; ++i) xml += "<k>";
        for (int i = 0; i < depth; ++i) xml += "</k>";
        return xml;
    };
    DOMParser parser;
    // The limit itself is still accepted; only documents deeper than kMaxDepth are refused.
    EXPECT_TRUE(parser.parseData(nested(DOMParser::kMaxDepth)));
    testing::internal::CaptureStderr();
    EXPECT_EQ(parser.parseData(nested(200000)), nullptr);
    std::string err = testing::internal::GetCapturedStderr();
    // Only the first line is compared, because the second gives a position that depends on the
    // depth limit.
    EXPECT_EQ(err.substr(0, err.find('\n')), "parseData - parser error   :elements nested too deeply");
}

// Equality covers node type, name, the attributes in their order and the children in theirs, at
// every depth. Text plays no part, so two documents that differ only in their texts count as
// equal.
TEST(DOMNode, IsEqualComparesNamesAttributesAndChildrenButNotTexts) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {
        {"<r x=\"1\"><c><g/></c></r>", "<r x=\"1\"><c><g/></c></r>", true},
        {"<r x=\"1\"><c><g/></c></r>", "<r x=\"1\"><c><h/></c></r>", false},  // grandchild name
        {"<r>one<c>two</c></r>", "<r>three<c>four</c></r>", true},              // texts ignored
        {"<r x=\"1\" y=\"2\"/>", "<r y=\"2\" x=\"1\"/>", false},                // attribute order
        {"<r x=\"1\"/>", "<r x=\"2\"/>", false},
        {"<r x=\"1\"/>", "<r/>", false},
        {"<r><c/></r>", "<r><c/><c/></r>", false},
        {"<r/>", "<s/>", false},
    };
    DOMParser parser;
    for (const Case& c : cases) {
        auto a = parser.parseData(std::string(c.a));
        auto b = parser.parseData(std::string(c.b));
        ASSERT_TRUE(a && b);
        EXPECT_EQ(DOMNode::isEqual(a->get(), b->get()), c.equal) << c.a << " vs " << c.b;
    }
    DOMElement element("r");
    DOMAttribute attribute("r", "", nullptr);
    EXPECT_TRUE(DOMNode::isEqual(&element, &element));
    EXPECT_FALSE(DOMNode::isEqual(&element, &attribute));  // same name, other type
    // Plain nodes share the default name "unknown", so they are equal even though only one has a
    // text.
    DOMNode plainA, plainB;
    plainA.setText("1");
    EXPECT_TRUE(DOMNode::isEqual(&plainA, &plainB));
}

// At this depth one stack frame per level could exhaust the stack, so comparing, removing and
// deleting have to work with a loop. The trees are built by hand because the parser refuses such
// nesting.
TEST(DOMNode, HandBuiltDeepTreesCompareAndDeleteWithoutRecursion) {
    auto chain = [](int depth) {
        auto* root = new DOMElement("n");
        DOMElement* last = root;
        for (int i = 0; i < depth; ++i) {
            auto* next = new DOMElement("n", last);
            // The constructor argument only sets the parent; the node joins the parent's list
            // through addChild, so both calls are needed.
            last->addChild(next);
            last = next;
        }
        return std::make_unique<DOMNodeHandle>(root);
    };
    auto a = chain(300000);
    auto b = chain(300000);
    EXPECT_TRUE(DOMNode::isEqual(a->get(), b->get()));
    // No node has this name, so the search must go down the whole chain and leave it intact.
    a->get()->removeDescendantsNamed("missing");
    // One tree goes through an explicit release, which leaves its handle empty; the other goes
    // with its handle at the end of the test.
    a->release();
    EXPECT_EQ(a->get(), nullptr);
}

// Three matches in a row catch a loop that steps past the next sibling after erasing one. The
// matches inside <k> show that the nodes which are kept are searched too: <k> ends up with only
// its <y>.
TEST(DOMNode, RemoveDescendantsNamedRemovesAdjacentAndNestedMatches) {
    DOMParser parser;
    auto tree = parser.parseData(std::string("<r><x/><x/><x/><k><x/><y/><x/></k><y/></r>"));
    ASSERT_TRUE(tree);
    tree->get()->removeDescendantsNamed("x");
    EXPECT_EQ(ChildNames(tree->get()), (std::vector<std::string>{"k", "y"}));
    EXPECT_EQ(ChildNames(Child(tree->get(), 0)), std::vector<std::string>{"y"});

    // removeNamed takes the handle and not the node, because the root itself may match. Removing
    // "r" therefore empties the handle.
    DOMNode::removeNamed(tree.get(), "y");
    EXPECT_EQ(ChildNames(tree->get()), std::vector<std::string>{"k"});
    DOMNode::removeNamed(tree.get(), "r");
    EXPECT_EQ(tree->get(), nullptr);
}

TEST(DOMNode, ChildListAndTextOperations) {
    DOMElement root("r");
    // The child list does not exist until the first addChild, so getChildren is null here.
    EXPECT_EQ(root.getChildren(), nullptr);
    EXPECT_FALSE(root.hasChildren());
    EXPECT_EQ(root.getFirstChild(), nullptr);
    EXPECT_EQ(root.getValue(), "");
    auto* a = new DOMElement("a", &root);
    auto* b = new DOMElement("b", &root);
    root.addChild(a);
    root.addChild(b);
    EXPECT_EQ(root.getFirstChild(), a);
    // removeChild only unlinks the node and does not delete it. Ownership returns to the caller,
    // which is why the test deletes both children itself.
    root.removeChild(a);
    EXPECT_EQ(ChildNames(&root), std::vector<std::string>{"b"});
    root.removeChild(a);  // absent: nothing
    delete a;
    root.removeChild(b);
    // The list outlives its last child. A non-null getChildren therefore does not prove that there
    // are children; hasChildren does.
    EXPECT_NE(root.getChildren(), nullptr);
    EXPECT_FALSE(root.hasChildren());
    delete b;

    DOMNode plain;
    EXPECT_EQ(plain.getName(), "unknown");
    EXPECT_EQ(plain.getNodeType(), DOMNode::kPlainNode);
    plain.setText("ab");
    plain.appendText("c");
    EXPECT_EQ(plain.getText(), "abc");
}

// The whole text must be a number written with a point, with blanks around it allowed. "2,5" and
// "3x" fail outright and are not read as 2 and 3.
TEST(DOMNode, TextAsDouble) {
    struct Case {
        const char* text;
        double value;
        bool ok;
    };
    const Case cases[] = {
        {"2.5", 2.5, true}, {" -0.125 ", -0.125, true}, {"+4", 4.0, true}, {"1e3", 1000.0, true},
        {"abc", 0.0, false}, {"", 0.0, false},         {"2,5", 0.0, false}, {"3x", 0.0, false},
    };
    for (const Case& c : cases) {
        DOMNode node;
        node.setText(c.text);
        // Starts with the opposite of the expected result, so the check fails if the call leaves
        // the flag unwritten.
        bool ok = !c.ok;
        double value = node.getTextAsDouble(&ok);
        EXPECT_EQ(ok, c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(value, c.value) << c.text;
        }
    }
}

// skipWhiteSpace gives the index of the first other character: 4 for the four blanks before x, 0
// when there are none.
TEST(Expatpp, WhiteSpaceHelpers) {
    EXPECT_EQ(expatpp::skipWhiteSpace(" \t\r\nx "), 4);
    EXPECT_EQ(expatpp::skipWhiteSpace("x"), 0);
    struct Case {
        const char* text;
        bool empty;
    };
    // Character data counts as empty when it has no characters, is a single line break in any of
    // the three styles, or holds only spaces. Two line breaks or a tab already count as content.
    const Case cases[] = {{"", true},   {"\n", true},  {"\r", true},  {"\r\n", true},
                          {"   ", true}, {"\n\n", false}, {" x", false}, {"\t", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(expatpp::emptyCharData(c.text, static_cast<int>(std::string(c.text).size())), c.empty)
            << '"' << c.text << '"';
    }
}

namespace {

// Records the events it sees; on <sub> it hands the element's content to a sub-parser.
struct Recorder;
// Shared by both recorders, which only append to it. It must point to a live vector before parsing
// starts, as the callbacks use it unchecked.
std::vector<std::string>* gLog = nullptr;

struct SubRecorder : expatppNesting {
    explicit SubRecorder(expatpp* parent) : expatppNesting(parent) {}
    void startElement(const XML_Char* name, const XML_Char**) override { gLog->push_back(std::string("sub<") + name); }
    void endElement(const XML_Char* name) override { gLog->push_back(std::string("sub>") + name); }
};

struct Recorder : expatppNesting {
    void startElement(const XML_Char* name, const XML_Char**) override {
        gLog->push_back(std::string("top<") + name);
        // Constructing the sub-parser with this one as its parent is what diverts the events that
        // follow, so no pointer is kept here.
        if (std::string(name) == "sub") new SubRecorder(this);
    }
    void endElement(const XML_Char* name) override { gLog->push_back(std::string("top>") + name); }
};

}  // namespace

// The start and the end of <sub> both go to the top parser; only what lies between goes to the
// sub-parser. That one has to count depth: the ends of <i>, <k> and <j> must not hand control
// back, only the end of <sub> does. <after> then shows the top parser at work again.
TEST(Expatpp, NestingSubParserTakesOverOneElement) {
    std::vector<std::string> log;
    gLog = &log;
    Recorder top;
    const std::string xml = "<r><sub><i/><j><k/></j></sub><after/></r>";
    ASSERT_EQ(XML_Parse(top.parser(), xml.data(), static_cast<int>(xml.size()), XML_TRUE), XML_STATUS_OK);
    EXPECT_EQ(log, (std::vector<std::string>{"top<r", "top<sub", "sub<i", "sub>i", "sub<j", "sub<k", "sub>k",
                                             "sub>j", "top>sub", "top<after", "top>after", "top>r"}));
    gLog = nullptr;
}
