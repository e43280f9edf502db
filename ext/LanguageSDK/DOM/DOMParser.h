// Builds a DOM tree from one complete XML document.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "DOM/DOMNode.h"
#include "expatpp/expatpp.h"

namespace GUI_Common {

class DOMParser : public expatpp {
public:
    // Elements nested deeper than this end the parse with an error, so that no walk over
    // a tree read from a file can run out of stack.
    static constexpr int kMaxDepth = 256;

    DOMParser();
    ~DOMParser() override;

    // Parses one whole document. Returns the root handle, or null after writing the two
    // error lines to the standard error stream. The object may parse again afterwards.
    std::unique_ptr<DOMNodeHandle> parseData(const char* bytes, size_t length);
    std::unique_ptr<DOMNodeHandle> parseData(const std::string& text) {
        return parseData(text.data(), text.size());
    }

    void ResetParser() override;
    void startElement(const XML_Char* name, const XML_Char** atts) override;
    void endElement(const XML_Char* name) override;
    void charData(const XML_Char* s, int len) override;

private:
    std::unique_ptr<DOMNodeHandle> mRoot;
    DOMElement* mCurrent = nullptr;
    int mDepth = 0;
    bool mTooDeep = false;
};

}  // namespace GUI_Common
