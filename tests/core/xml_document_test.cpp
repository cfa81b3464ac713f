// XML dialect: reading, writing, escapes, attribute lookup, malformed input and partial loading.
#include "core/xml_document.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "core/error.h"
#include "core/variant.h"

namespace core {
namespace {

// A new document is loaded from body, and any error from LoadFromStream reaches the caller. When
// keep is given, the stream belongs to the caller and outlives this call; the partial-loading test
// passes one.
std::unique_ptr<core::TqdrXMLDocument> Parse(const std::string& body, bool partial = false,
                                             std::istringstream* keep = nullptr) {
  auto doc = std::make_unique<core::TqdrXMLDocument>();
  if (keep) {
    keep->str(body);
    doc->LoadFromStream(*keep, partial);
  } else {
    std::istringstream in(body);
    doc->LoadFromStream(in, partial);
  }
  return doc;
}

// Input without this declaration is refused as malformed, and the writer starts every output with
// it.
const std::string kHeader = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";

TEST(XmlReader, ElementForms) {
  struct Row {
    const char* name;
    const char* xml;
    const char* text;
  } rows[] = {{"attrs self-closing", "<a x=\"1\"/>", "x=\"1\""},
              {"bare self-closing", "<a/>", ""},
              {"empty pair", "<a></a>", ""},
              {"blank before slash", "<a x=\"1\" />", "x=\"1\""}};
  // Each of these forms must give an element named a with no children. Its attributes are kept as
  // raw text in Text, and blanks before the slash are not kept.
  for (const Row& r : rows) {
    auto doc = Parse(kHeader + r.xml);
    EXPECT_EQ(doc->Root()->Name, "a") << r.name;
    EXPECT_EQ(doc->Root()->Text, r.text) << r.name;
    EXPECT_EQ(doc->Root()->Count(), 0) << r.name;
  }
}

TEST(XmlReader, CommentsAndTextAreSkipped) {
  // Comments, even ones containing tag-like text, and text between elements produce no items, so
  // only b and c are counted.
  auto doc = Parse(kHeader + "<root><!-- note <x> --><b/>hello<c a=\"2\"/></root>");
  ASSERT_EQ(doc->Root()->Count(), 2);
  EXPECT_EQ(doc->Root()->Items(0)->Name, "b");
  EXPECT_EQ(doc->Root()->Items(1)->Prop("a"), "2");
  // "--->" does not close a comment: the third dash resets the count.
  auto doc2 = Parse(kHeader + "<root><!-- a ---> still comment --><b/></root>");
  ASSERT_EQ(doc2->Root()->Count(), 1);
}

TEST(XmlReader, MalformedInputRaises) {
  struct Row {
    const char* name;
    std::string xml;
  } rows[] = {
      {"mismatched end tag", kHeader + "<root><b></c></root>"},
      {"no header", "<root/>"},
      {"empty file", ""},
      {"header only", kHeader},
      {"unclosed element", kHeader + "<root><b>"},
      {"truncated tag", kHeader + "<root><b x=\"1"},
      {"lt inside tag", kHeader + "<root <b/></root>"},
      {"unclosed comment", kHeader + "<root><!-- never closed"},
      {"stray end tag", kHeader + "</root>"},
      {"too deep", kHeader + std::string(20000, '<')},
  };
  // Every malformed case must raise core::Error with the same generic message, whatever the cause.
  for (const Row& r : rows) {
    try {
      Parse(r.xml);
      ADD_FAILURE() << r.name << ": no error";
    } catch (const core::Error& e) {
      EXPECT_STREQ(e.what(), "Invalid file format") << r.name;
    }
  }
  // Five thousand open tags that are never closed must also raise core::Error; only the exception
  // type is checked here.
  std::string deep = kHeader;
  for (int i = 0; i < 5000; ++i) deep += "<a>";
  EXPECT_THROW(Parse(deep), core::Error);
}

TEST(XmlReader, LongTagsCrossBufferBoundaries) {
  // The leading spaces, the 10000-byte attribute value and the 5000-dash comment body make the tag
  // and the comment cross buffer boundaries. The long run of dashes must not end the comment
  // before x-->.
  std::string value(10000, 'v');
  auto doc = Parse(kHeader + std::string(4090, ' ') + "<root a=\"" + value + "\"><!--" +
                   std::string(5000, '-') + "x--><b/></root>");
  EXPECT_EQ(doc->Root()->Prop("a"), value);
  EXPECT_EQ(doc->Root()->Count(), 1);
}

TEST(XmlEscape, RoundTrips) {
  struct Row {
    const char* name;
    std::string plain;
    std::string escaped;
  } rows[] = {
      {"specials", "a<b\"c\r\n", "a&#60;b&#34;c&#13;&#10;"},
      {"ampersand kept", "R&D", "R&D"},
      {"gt", "x>y", "x&#62;y"},
      {"high bytes pass", "\xCB\xCE\xCC\xE5", "\xCB\xCE\xCC\xE5"},
      {"empty", "", ""},
  };
  // Escape and unescape must be inverses for each row. <, ", CR, LF and > become decimal character
  // references, while & and bytes above 127 pass through unchanged.
  for (const Row& r : rows) {
    EXPECT_EQ(core::XmlEscape(r.plain), r.escaped) << r.name;
    EXPECT_EQ(core::XmlUnescape(r.escaped), r.plain) << r.name;
  }
  // Escaping treats an existing &quot; as a quote and rewrites it in numeric form, and unescaping
  // accepts the named form too.
  EXPECT_EQ(core::XmlEscape("&quot;"), "&#34;");
  EXPECT_EQ(core::XmlUnescape("&quot;x&quot;"), "\"x\"");
  // A trailing & with nothing after it is kept as literal text.
  EXPECT_EQ(core::XmlUnescape("a&"), "a&");
  EXPECT_EQ(core::XmlUnescape("&#65"), "&#65");  // no ';': left alone, no read past the end
  EXPECT_EQ(core::XmlUnescape("&#65;&#66;"), "AB");
  // A character that is not a digit inside &#...; raises an error instead of being left as text.
  EXPECT_THROW(core::XmlUnescape("&#6x;"), core::Error);
  // Long numeric escapes: leading zeros count for nothing, a value past the
  // largest integer is refused rather than wrapped.
  EXPECT_EQ(core::XmlUnescape("&#0000000000065;"), "A");
  // A single byte is produced: 2147483647 gives 0xFF, which matches its low eight bits, while the
  // next value up overflows and is refused.
  EXPECT_EQ(core::XmlUnescape("&#2147483647;"), "\xFF");
  EXPECT_THROW(core::XmlUnescape("&#2147483648;"), core::Error);
  EXPECT_THROW(core::XmlUnescape("&#99999999999999999999999999;"), core::Error);
}

TEST(XmlEscape, VariantToXml) {
  // Booleans become 1 and 0 rather than the True of ToString, strings are escaped, and Null
  // becomes empty text.
  EXPECT_EQ(core::VariantToXml(core::Variant(true)), "1");
  EXPECT_EQ(core::VariantToXml(core::Variant(false)), "0");
  EXPECT_EQ(core::VariantToXml(core::Variant(int32_t(-42))), "-42");
  EXPECT_EQ(core::VariantToXml(core::Variant(1.5)), "1.5");
  EXPECT_EQ(core::VariantToXml(core::Variant("a\"b")), "a&#34;b");
  EXPECT_EQ(core::VariantToXml(core::Variant::MakeNull()), "");
}

TEST(XmlItem, PropLookupAndUpdate) {
  core::TqdrXMLItem item;
  // Attributes live as raw text in Text. SetProp rewrites a value in place and keeps the attribute
  // order, and Prop ignores case.
  item.Text = "Left=\"1\" Width=\"2\" Top=\"3\"";
  item.SetProp("Width", "5");
  EXPECT_EQ(item.Text, "Left=\"1\" Width=\"5\" Top=\"3\"");
  EXPECT_EQ(item.Prop("width"), "5");
  EXPECT_EQ(item.Prop("Height"), "");
  EXPECT_EQ(item.Prop("eft"), "");  // must start at an attribute boundary
  // A missing attribute is appended at the end with its value escaped, and Prop unescapes it
  // again.
  item.SetProp("Text", "a\"b");
  EXPECT_EQ(item.Text, "Left=\"1\" Width=\"5\" Top=\"3\" Text=\"a&#34;b\"");
  EXPECT_EQ(item.Prop("TEXT"), "a\"b");
}

TEST(XmlItem, TreeOperations) {
  core::TqdrXMLItem root;
  core::TqdrXMLItem* a = root.Add();
  a->Name = "a";
  // FindItem adds a child when no child has the name, so root now has two items. Lookups by name
  // ignore case, and Find returns -1 when nothing matches.
  core::TqdrXMLItem* b = root.FindItem("B");
  EXPECT_EQ(root.Count(), 2);
  EXPECT_EQ(root.FindItem("b"), b);
  EXPECT_EQ(root.Find("A"), 0);
  EXPECT_EQ(root.Find("zz"), -1);
  core::TqdrXMLItem* c = a->Add();
  root.InsertItem(0, c);  // moves c from a to the front of root
  EXPECT_EQ(a->Count(), 0);
  EXPECT_EQ(root.IndexOf(c), 0);
  EXPECT_EQ(c->Parent(), &root);
  delete b;  // removes itself from root
  // Root held c, a and b, three items, so deleting b leaves two.
  EXPECT_EQ(root.Count(), 2);
}

TEST(XmlWriter, AutoIndentLayout) {
  core::TqdrXMLDocument doc;
  // AutoIndent adds CRLF after the declaration and after each element, plus two spaces per nesting
  // level. A childless element is written self-closing.
  doc.AutoIndent = true;
  doc.Root()->Name = "root";
  doc.Root()->Add()->Name = "child";
  std::ostringstream out;
  doc.SaveToStream(out);
  EXPECT_EQ(out.str(), kHeader + "\r\n<root>\r\n  <child/>\r\n</root>\r\n");
  // Without AutoIndent nothing is added between tags, and Text follows the name as it stands.
  core::TqdrXMLDocument plain;
  plain.Root()->Name = "r";
  plain.Root()->Text = "a=\"1\"";
  plain.Root()->Add()->Name = "c";
  std::ostringstream out2;
  plain.SaveToStream(out2);
  EXPECT_EQ(out2.str(), kHeader + "<r a=\"1\"><c/></r>");
}

TEST(XmlDocument, PartialLoadingAndUnload) {
  // The ld attribute marks items for partial loading. With partial set, such items are read
  // without their children and ld is removed from Text, wherever it stands among the attributes.
  const std::string xml = kHeader +
                          "<pages><page n=\"1\" ld=\"0\"><m a=\"x\"/><m a=\"y\"/></page>"
                          "<page ld=\"0\" n=\"2\"><m a=\"z\"/></page></pages>";
  std::istringstream keep;
  auto doc = Parse(xml, true, &keep);
  core::TqdrXMLItem* p1 = doc->Root()->Items(0);
  core::TqdrXMLItem* p2 = doc->Root()->Items(1);
  EXPECT_FALSE(p1->Loaded());
  EXPECT_EQ(p1->Count(), 0);
  EXPECT_EQ(p1->Text, "n=\"1\"");
  EXPECT_EQ(p2->Text, "n=\"2\"");
  // LoadItem reads an unloaded item's children on demand.
  doc->LoadItem(p2);
  ASSERT_EQ(p2->Count(), 1);
  EXPECT_EQ(p2->Items(0)->Prop("a"), "z");
  // Unload into the temporary file and read back.
  p2->Items(0)->SetProp("a", "changed");
  // UnloadItem writes the changed children to the document's temporary file and empties the item,
  // and the next LoadItem reads them back from that file.
  doc->UnloadItem(p2);
  EXPECT_FALSE(p2->Loaded());
  std::string temp = doc->TempFileName();
  EXPECT_TRUE(std::filesystem::exists(temp));
  doc->LoadItem(p2);
  ASSERT_EQ(p2->Count(), 1);
  EXPECT_EQ(p2->Items(0)->Prop("a"), "changed");
  // An item read back and unchanged is dropped without writing it again;
  // one never read back is written.
  const auto written = std::filesystem::file_size(temp);
  doc->DropItem(p2);
  EXPECT_FALSE(p2->Loaded());
  EXPECT_EQ(std::filesystem::file_size(temp), written);
  doc->LoadItem(p2);
  ASSERT_EQ(p2->Count(), 1);
  EXPECT_EQ(p2->Items(0)->Prop("a"), "changed");
  // p3 was never read from input, so DropItem must write it out, and the temporary file grows.
  core::TqdrXMLItem* p3 = doc->Root()->Add();
  p3->Name = "page";
  p3->SetUnloadable(true);
  p3->Add()->Name = "fresh";
  doc->DropItem(p3);
  EXPECT_FALSE(p3->Loaded());
  EXPECT_GT(std::filesystem::file_size(temp), written);
  doc->LoadItem(p3);
  ASSERT_EQ(p3->Count(), 1);
  EXPECT_EQ(p3->Items(0)->Name, "fresh");
  // Deleting p3 takes it out of root, so the saved output holds only the two original pages.
  delete p3;
  // Writing writes unloaded items in full.
  std::ostringstream out;
  doc->SaveToStream(out);
  // On save the ld mark is written after the other attributes, which is why page 2 comes out as n
  // then ld although its input had ld first.
  EXPECT_EQ(out.str(), kHeader +
                           "<pages><page n=\"1\" ld=\"0\"><m a=\"x\"/><m a=\"y\"/></page>"
                           "<page n=\"2\" ld=\"0\"><m a=\"changed\"/></page></pages>");
  // Saving writes p1 from its stored form without loading it into the document.
  EXPECT_FALSE(p1->Loaded());
  doc->Clear();
  // Clear deletes the temporary file.
  EXPECT_FALSE(std::filesystem::exists(temp));
  // Without partial loading everything is read and the marks are dropped.
  auto full = Parse(xml);
  EXPECT_EQ(full->Root()->Items(0)->Count(), 2);
  EXPECT_EQ(full->Root()->Items(1)->Text, "n=\"2\"");
}

// The reader must stop right after the root's closing tag, so the caller can go on reading the
// rest of the stream.
TEST(XmlReader, StreamLeftAfterLastConsumedByte) {
  std::istringstream in(kHeader + "<a/>TAIL");
  core::TqdrXMLDocument doc;
  doc.LoadFromStream(in);
  std::string rest;
  in >> rest;
  EXPECT_EQ(rest, "TAIL");
}

}  // namespace
}  // namespace core
