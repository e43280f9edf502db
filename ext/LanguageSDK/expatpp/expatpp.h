// Thin C++ wrapper over the expat parser: expat's plain callbacks become virtual handlers.
#pragma once

#include <expat.h>

class expatpp {
public:
    explicit expatpp(bool createParser = true);
    virtual ~expatpp();

    expatpp(const expatpp&) = delete;
    expatpp& operator=(const expatpp&) = delete;

    // Frees the parser held (if any) and sets up a fresh one with the callbacks installed.
    virtual void ResetParser();

    virtual void startElement(const XML_Char* name, const XML_Char** atts);
    virtual void endElement(const XML_Char* name);
    virtual void charData(const XML_Char* s, int len);
    virtual void processingInstruction(const XML_Char* target, const XML_Char* data);
    virtual void defaultHandler(const XML_Char* s, int len);
    virtual int notStandaloneHandler();
    virtual void unparsedEntityDecl(const XML_Char* entityName, const XML_Char* base,
                                    const XML_Char* systemId, const XML_Char* publicId,
                                    const XML_Char* notationName);
    virtual void notationDecl(const XML_Char* notationName, const XML_Char* base,
                              const XML_Char* systemId, const XML_Char* publicId);
    virtual void startNamespace(const XML_Char* prefix, const XML_Char* uri);
    virtual void endNamespace(const XML_Char* prefix);

    XML_Parser parser() const { return mParser; }

    static int skipWhiteSpace(const char* text);
    static bool emptyCharData(const XML_Char* s, int len);

protected:
    // Creates an expat parser (no encoding override), makes this object its user data
    // and installs the ten callbacks.
    void SetupHandlers();
    void FreeParser();

    XML_Parser mParser = nullptr;

private:
    static void XMLCALL startElementCallback(void* userData, const XML_Char* name, const XML_Char** atts);
    static void XMLCALL endElementCallback(void* userData, const XML_Char* name);
    static void XMLCALL charDataCallback(void* userData, const XML_Char* s, int len);
    static void XMLCALL processingInstructionCallback(void* userData, const XML_Char* target,
                                                      const XML_Char* data);
    static void XMLCALL defaultHandlerCallback(void* userData, const XML_Char* s, int len);
    static int XMLCALL notStandaloneHandlerCallback(void* userData);
    static void XMLCALL unparsedEntityDeclCallback(void* userData, const XML_Char* entityName,
                                                   const XML_Char* base, const XML_Char* systemId,
                                                   const XML_Char* publicId, const XML_Char* notationName);
    static void XMLCALL notationDeclCallback(void* userData, const XML_Char* notationName,
                                             const XML_Char* base, const XML_Char* systemId,
                                             const XML_Char* publicId);
    static void XMLCALL startNamespaceCallback(void* userData, const XML_Char* prefix, const XML_Char* uri);
    static void XMLCALL endNamespaceCallback(void* userData, const XML_Char* prefix);
};

// A sub-parser that takes over the content of one element from its parent wrapper and
// hands the parser back when that element ends.
class expatppNesting : public expatpp {
public:
    expatppNesting();
    explicit expatppNesting(expatpp* parent);
    ~expatppNesting() override;

    // Gives the parser back to the parent, deletes this sub-parser and returns the parent.
    expatpp* returnToParent();

protected:
    int mDepth = 0;
    expatpp* mParent = nullptr;

private:
    void detachFromParent();

    static void XMLCALL nestingStartCallback(void* userData, const XML_Char* name, const XML_Char** atts);
    static void XMLCALL nestingEndCallback(void* userData, const XML_Char* name);
};
