// Any bytes as an XML document: through the DOM parser, the tree walks and the localiser.
// Run with -close_fd_mask=2: every malformed input writes the parser's two error lines.
#include <cstddef>
#include <cstdint>
#include <string>

#include "DOM/DOMNode.h"
#include "DOM/DOMParser.h"
#include "Localizer/Localizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    GUI_Common::DOMParser parser;
    if (auto tree = parser.parseData(text)) {
        GUI_Common::DOMNode::isEqual(tree->get(), tree->get());
        tree->get()->removeDescendantsNamed("key");
    }
    Localizer::Create("en", "us", true);
    Localizer::LoadText(text, std::string("@T"));
    Localizer::Translate("@T.a.b");
    Localizer::Translate(text);
    Localizer::Destroy();
    return 0;
}
