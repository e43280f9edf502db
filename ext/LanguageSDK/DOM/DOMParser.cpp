/*
 * Builds a DOM tree from expat's callbacks while one whole document is fed through in a single
 * call. The start and end callbacks keep track of the open element, and new elements and text are
 * attached to it. A successful parse moves the finished tree to the caller, while a failed one
 * frees the partial tree and returns null.
 */
#include "DOM/DOMParser.h"

#include <climits>
#include <cstdio>
#include <new>

namespace GUI_Common {

DOMParser::DOMParser() : expatpp(false) {}

DOMParser::~DOMParser() {
    // A tree handed out belongs to its receiver; only an unfinished one is ours.
}

void DOMParser::ResetParser() {
    expatpp::ResetParser();
    mRoot.reset();
    mCurrent = nullptr;
    mDepth = 0;
    mTooDeep = false;
}

std::unique_ptr<DOMNodeHandle> DOMParser::parseData(const char* bytes, size_t length) {
    ResetParser();
    if (!mParser) {
        throw std::bad_alloc();
    }
    XML_Status status = XML_STATUS_ERROR;
    // XML_Parse takes an int length, so a larger size is refused here rather than cut down by the
    // cast.
    if (length <= static_cast<size_t>(INT_MAX)) {
        status = XML_Parse(mParser, bytes ? bytes : "", static_cast<int>(length), XML_TRUE);
    }
    if (status == XML_STATUS_OK) {
        mCurrent = nullptr;
        return std::move(mRoot);
    }

    const char* message = nullptr;
    // Tested first because expat would only report an aborted parse; for an oversized input expat
    // never ran and has no error to name.
    if (mTooDeep) {
        message = "elements nested too deeply";
    } else if (length > static_cast<size_t>(INT_MAX)) {
        message = "document too large";
    } else {
        message = XML_ErrorString(XML_GetErrorCode(mParser));
    }
    std::fprintf(stderr, "parseData - parser error   :%s\n", message ? message : "");
    std::fprintf(stderr, "parseData - stopped at line:%d column:%d bytes:%d\n",
                 static_cast<int>(XML_GetCurrentLineNumber(mParser)),
                 static_cast<int>(XML_GetCurrentColumnNumber(mParser)),
                 static_cast<int>(XML_GetCurrentByteIndex(mParser)));
    mRoot.reset();
    mCurrent = nullptr;
    return nullptr;
}

void DOMParser::startElement(const XML_Char* name, const XML_Char** atts) {
    if (++mDepth > kMaxDepth) {
        mTooDeep = true;
        // XML_FALSE makes the stop final: XML_Parse then returns an error and parseData discards
        // the partial tree.
        XML_StopParser(mParser, XML_FALSE);
        return;
    }
    auto* element = new DOMElement(name, mCurrent);
    if (!mRoot) {
        mRoot = std::make_unique<DOMNodeHandle>(element);
    } else if (mCurrent) {
        mCurrent->addChild(element);
    } else {
        delete element;  // expat reports no second root; keep the tree sound regardless
        return;
    }
    mCurrent = element;
    for (int i = 0; atts && atts[i] && atts[i + 1]; i += 2) {
        element->addAttribute(atts[i], atts[i + 1]);
    }
}

void DOMParser::endElement(const XML_Char*) {
    --mDepth;
    if (mCurrent) {
        // The root's parent is null, so closing the root leaves no element open.
        mCurrent = mCurrent->getParent();
    }
}

// Expat may deliver one run of text in several pieces, hence the append. Tabs and line breaks are
// dropped, spaces stay.
void DOMParser::charData(const XML_Char* s, int len) {
    if (!mCurrent || len <= 0) {
        return;
    }
    std::string kept;
    kept.reserve(static_cast<size_t>(len));
    for (int i = 0; i < len; ++i) {
        char c = s[i];
        if (c != '\t' && c != '\n' && c != '\r') {
            kept.push_back(c);
        }
    }
    if (!kept.empty()) {
        mCurrent->appendText(kept);
    }
}

}  // namespace GUI_Common
