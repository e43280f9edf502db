#pragma once
// How the plug-in takes the filters it offers from the product's configuration file, and the
// languages it runs in. The reading works over any XML tree that keeps the nodes the toolkit's
// document keeps (elements; text that is not white space alone; comments, processing instructions
// and CDATA sections), so nothing here needs the toolkit: the stand-in host reads the file with its
// own XML reader through the same steps and tells a user what the plug-in offers.
//
// A tree is described by a class with static members, for a `const Node*` n:
//   Node                 the node type
//   FirstChild(n), Next(n)   the first child and the next sibling of any kind, or null
//   IsElement(n)         whether n is an element
//   Name(n)              an element's name (std::string, UTF-8)
//   NameAttribute(n)     an element's "name" attribute, empty when it has none
//   Content(n)           the text of an element's first text or CDATA child, empty when it has none

#include <string>
#include <vector>

namespace tav_filter_list {

// The locale table the plug-in matches its preferred language and region against (entries
// "language:region:language used:region used:tag", separated by ';'). Every language it can
// run in is one of this table's.
inline constexpr char kLocaleTable[] =
    "en:uk:en:us:en;en:gb:en:us:en;en:en:en:us:en;en:us:en:us:us;de:de:de:de:de;es:es:es:es:es;"
    "fr:fr:fr:fr:fr;ja:jp:ja:jp:jp;ko:kr:ko:kr:kr;it:it:it:it:it";

template <class Tree>
const typename Tree::Node* FirstElement(const typename Tree::Node* node) {
  for (const typename Tree::Node* c = node != nullptr ? Tree::FirstChild(node) : nullptr; c != nullptr;
       c = Tree::Next(c)) {
    if (Tree::IsElement(c)) return c;
  }
  return nullptr;
}

template <class Tree>
const typename Tree::Node* NextElement(const typename Tree::Node* node) {
  for (const typename Tree::Node* c = Tree::Next(node); c != nullptr; c = Tree::Next(c)) {
    if (Tree::IsElement(c)) return c;
  }
  return nullptr;
}

// The block of a "localization" list for the language, else the last "en" one, else the first:
// each block's language is the text of its first element, whatever that element's name; a block
// without an element inside is never chosen.
template <class Tree>
const typename Tree::Node* ChooseLanguageBlock(const typename Tree::Node* first, const std::string& language) {
  const typename Tree::Node* match = nullptr;
  const typename Tree::Node* english = nullptr;
  for (const typename Tree::Node* e = first; e != nullptr; e = NextElement<Tree>(e)) {
    const typename Tree::Node* code = FirstElement<Tree>(e);
    if (code == nullptr) continue;
    const std::string text = Tree::Content(code);
    if (text == language) match = e;
    if (text == "en") english = e;
  }
  return match != nullptr ? match : (english != nullptr ? english : first);
}

// Appends to ids the filter ids the configuration whose root element is root lists for the
// language, in the file's order: the "param" elements inside each "tab" of the chosen block's first
// "twirler", each by the text of a "string" element that is its very first child (no text,
// comment, processing instruction or CDATA before it), else by its "name" attribute. False, with
// ids unchanged, when there is no root or no twirler: the plug-in then takes no list.
template <class Tree>
bool ReadFilterList(const typename Tree::Node* root, const std::string& language, std::vector<std::string>* ids) {
  const typename Tree::Node* element = root;
  if (element == nullptr) return false;
  if (Tree::Name(element) == "root") element = FirstElement<Tree>(element);
  if (element == nullptr) return false;
  if (Tree::Name(element) == "localization") {
    const typename Tree::Node* first = FirstElement<Tree>(element);
    if (first != nullptr && Tree::Name(first) == "language") element = ChooseLanguageBlock<Tree>(element, language);
  }
  const typename Tree::Node* twirler = nullptr;
  for (const typename Tree::Node* c = FirstElement<Tree>(element); c != nullptr && twirler == nullptr;
       c = NextElement<Tree>(c)) {
    if (Tree::Name(c) == "twirler") twirler = c;
  }
  if (twirler == nullptr) return false;
  for (const typename Tree::Node* tab = FirstElement<Tree>(twirler); tab != nullptr; tab = NextElement<Tree>(tab)) {
    if (Tree::Name(tab) != "tab") continue;
    for (const typename Tree::Node* group = FirstElement<Tree>(tab); group != nullptr;
         group = NextElement<Tree>(group)) {
      for (const typename Tree::Node* param = FirstElement<Tree>(group); param != nullptr;
           param = NextElement<Tree>(param)) {
        if (Tree::Name(param) != "param") continue;
        const typename Tree::Node* first = Tree::FirstChild(param);
        const bool named = first != nullptr && Tree::IsElement(first) && Tree::Name(first) == "string";
        ids->push_back(named ? Tree::Content(first) : Tree::NameAttribute(param));
      }
    }
  }
  return true;
}

}  // namespace tav_filter_list
