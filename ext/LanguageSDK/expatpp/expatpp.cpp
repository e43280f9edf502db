/*
 * Turns expat's C callbacks into virtual calls on a C++ object, found through the parser's user
 * data pointer. Whichever object is the user data receives the events, so a sub-parser takes over
 * by putting itself there and hands back by restoring its parent. The object that created the
 * expat parser owns it; a sub-parser only borrows it and must drop the pointer before its base
 * destructor runs. Depth counts kept by the nesting callbacks decide when the parser goes back.
 */
#include "expatpp/expatpp.h"

#include <cassert>

expatpp::expatpp(bool createParser) {
    if (createParser) {
        SetupHandlers();
    }
}

expatpp::~expatpp() { FreeParser(); }

// Clearing the pointer makes a second call do nothing, so the destructor frees nothing twice when
// ResetParser could not create a new parser.
void expatpp::FreeParser() {
    if (mParser) {
        XML_ParserFree(mParser);
        mParser = nullptr;
    }
}

void expatpp::SetupHandlers() {
    mParser = XML_ParserCreate(nullptr);
    if (!mParser) {
        return;
    }
    XML_SetUserData(mParser, this);
    XML_SetElementHandler(mParser, startElementCallback, endElementCallback);
    XML_SetCharacterDataHandler(mParser, charDataCallback);
    XML_SetProcessingInstructionHandler(mParser, processingInstructionCallback);
    // The non-expanding form: internal entities declared in a DTD are not expanded into text.
    XML_SetDefaultHandler(mParser, defaultHandlerCallback);
    XML_SetUnparsedEntityDeclHandler(mParser, unparsedEntityDeclCallback);
    XML_SetNotationDeclHandler(mParser, notationDeclCallback);
    XML_SetNotStandaloneHandler(mParser, notStandaloneHandlerCallback);
    XML_SetNamespaceDeclHandler(mParser, startNamespaceCallback, endNamespaceCallback);
}

void expatpp::ResetParser() {
    FreeParser();
    SetupHandlers();
}

void expatpp::startElement(const XML_Char*, const XML_Char**) {}
void expatpp::endElement(const XML_Char*) {}
void expatpp::charData(const XML_Char*, int) {}
void expatpp::processingInstruction(const XML_Char*, const XML_Char*) {}
void expatpp::defaultHandler(const XML_Char*, int) {}
// Expat takes 0 as a refusal and stops with XML_ERROR_NOT_STANDALONE; a subclass that accepts such
// documents must return nonzero.
int expatpp::notStandaloneHandler() { return 0; }
void expatpp::unparsedEntityDecl(const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*,
                                 const XML_Char*) {}
void expatpp::notationDecl(const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*) {}
void expatpp::startNamespace(const XML_Char*, const XML_Char*) {}
void expatpp::endNamespace(const XML_Char*) {}

int expatpp::skipWhiteSpace(const char* text) {
    int n = 0;
    if (!text) {
        return 0;
    }
    while (text[n] == '\t' || text[n] == '\n' || text[n] == '\r' || text[n] == ' ') {
        ++n;
    }
    return n;
}

// Empty means no text, one line break, CR LF, or spaces alone. Mixtures are not: a space followed
// by a newline fails in the loop, and so does a lone tab.
bool expatpp::emptyCharData(const XML_Char* s, int len) {
    if (len <= 0 || !s) {
        return true;
    }
    if (len == 1 && (s[0] == '\n' || s[0] == '\r')) {
        return true;
    }
    if (len == 2 && s[0] == '\r' && s[1] == '\n') {
        return true;
    }
    for (int i = 0; i < len; ++i) {
        if (s[i] != ' ') {
            return false;
        }
    }
    return true;
}

void XMLCALL expatpp::startElementCallback(void* userData, const XML_Char* name, const XML_Char** atts) {
    static_cast<expatpp*>(userData)->startElement(name, atts);
}
void XMLCALL expatpp::endElementCallback(void* userData, const XML_Char* name) {
    static_cast<expatpp*>(userData)->endElement(name);
}
void XMLCALL expatpp::charDataCallback(void* userData, const XML_Char* s, int len) {
    static_cast<expatpp*>(userData)->charData(s, len);
}
void XMLCALL expatpp::processingInstructionCallback(void* userData, const XML_Char* target,
                                                    const XML_Char* data) {
    static_cast<expatpp*>(userData)->processingInstruction(target, data);
}
void XMLCALL expatpp::defaultHandlerCallback(void* userData, const XML_Char* s, int len) {
    static_cast<expatpp*>(userData)->defaultHandler(s, len);
}
int XMLCALL expatpp::notStandaloneHandlerCallback(void* userData) {
    return static_cast<expatpp*>(userData)->notStandaloneHandler();
}
void XMLCALL expatpp::unparsedEntityDeclCallback(void* userData, const XML_Char* entityName,
                                                 const XML_Char* base, const XML_Char* systemId,
                                                 const XML_Char* publicId, const XML_Char* notationName) {
    static_cast<expatpp*>(userData)->unparsedEntityDecl(entityName, base, systemId, publicId, notationName);
}
void XMLCALL expatpp::notationDeclCallback(void* userData, const XML_Char* notationName, const XML_Char* base,
                                           const XML_Char* systemId, const XML_Char* publicId) {
    static_cast<expatpp*>(userData)->notationDecl(notationName, base, systemId, publicId);
}
void XMLCALL expatpp::startNamespaceCallback(void* userData, const XML_Char* prefix, const XML_Char* uri) {
    static_cast<expatpp*>(userData)->startNamespace(prefix, uri);
}
void XMLCALL expatpp::endNamespaceCallback(void* userData, const XML_Char* prefix) {
    static_cast<expatpp*>(userData)->endNamespace(prefix);
}

// ---------------------------------------------------------------------------------------------
// expatppNesting

expatppNesting::expatppNesting() : expatpp(true) {
    // Replaces the plain element callbacks from SetupHandlers so that depth is counted. mParser is
    // null if expat could not create a parser.
    if (mParser) {
        XML_SetElementHandler(mParser, nestingStartCallback, nestingEndCallback);
    }
}

expatppNesting::expatppNesting(expatpp* parent) : expatpp(false), mParent(parent) {
    assert(parent && parent->parser() && "mParser");
    // Only the user data is switched below; the callbacks stay those already set on the shared
    // parser.
    mParser = parent ? parent->parser() : nullptr;
    if (mParser) {
        XML_SetUserData(mParser, this);
    }
}

expatppNesting::~expatppNesting() {
    assert(!mParent);
    // A sub-parser destroyed before it returned must not free its parent's parser, and the
    // parser's events must not keep reaching a deleted object.
    if (mParent) {
        detachFromParent();
    }
}

// The user data must go back to the parent before the pointers are cleared. With mParser null, the
// base destructor leaves the parent's parser alive.
void expatppNesting::detachFromParent() {
    if (mParser && mParent) {
        XML_SetUserData(mParser, mParent);
    }
    mParent = nullptr;
    mParser = nullptr;
}

expatpp* expatppNesting::returnToParent() {
    // Saved first because detaching clears mParent and delete ends this object, which must
    // therefore have been created with new.
    expatpp* parent = mParent;
    detachFromParent();
    delete this;
    return parent;
}

void XMLCALL expatppNesting::nestingStartCallback(void* userData, const XML_Char* name, const XML_Char** atts) {
    expatpp* current = static_cast<expatpp*>(userData);
    if (auto* nesting = dynamic_cast<expatppNesting*>(current)) {
        // Counted before startElement, so an element whose handler creates a sub-parser counts for
        // the parent and the sub-parser begins at depth 0.
        nesting->mDepth++;
    }
    current->startElement(name, atts);
}

void XMLCALL expatppNesting::nestingEndCallback(void* userData, const XML_Char* name) {
    expatpp* current = static_cast<expatpp*>(userData);
    auto* nesting = dynamic_cast<expatppNesting*>(current);
    // The element in which a sub-parser took over has ended: hand back to the parent, which
    // sees the end tag itself.
    while (nesting && nesting->mDepth == 0 && nesting->mParent) {
        // Example: the parent is at depth 1 inside a when a sub-parser takes over. Child b moves
        // the sub-parser to 1 and back to 0. The end of a finds it at 0, so it is deleted, and the
        // parent gets endElement for a and drops to 0.
        current = nesting->returnToParent();
        nesting = dynamic_cast<expatppNesting*>(current);
    }
    current->endElement(name);
    if (nesting) {
        nesting->mDepth--;
    }
}
