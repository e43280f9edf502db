// Replays the DOM fuzzer's regression inputs: each must parse or fail cleanly.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "DOM/DOMNode.h"
#include "DOM/DOMParser.h"
#include "Localizer/Localizer.h"

// Each file goes through the DOM parser and then, as a table, through the localiser.
TEST(DOMCorpus, RegressionInputsParseOrFailCleanly) {
    const std::filesystem::path dir = std::filesystem::path(TAV_CORPUS_DIR);
    int replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        GUI_Common::DOMParser parser;
        // Broken inputs make the parser write to stderr; capturing it keeps those expected
        // messages out of the test output.
        testing::internal::CaptureStderr();
        auto tree = parser.parseData(data);
        // A null tree is an accepted outcome; a tree that was built must equal itself.
        if (tree) {
            EXPECT_TRUE(GUI_Common::DOMNode::isEqual(tree->get(), tree->get()));
        }
        Localizer::Create("en", "us", true);
        Localizer::LoadText(data, std::string("@T"));
        Localizer::Destroy();
        testing::internal::GetCapturedStderr();
        ++replayed;
    }
    // An empty folder would otherwise pass without testing anything.
    EXPECT_GT(replayed, 0);
}
