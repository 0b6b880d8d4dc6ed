/*
 * Turns a contact list into XML text and back, and loads and stores that text as one file. Reading
 * runs from ReadContactsFile through ParseContacts, which checks the bytes, to ParseDocument,
 * which walks the DOM tree; writing runs through SerializeContacts and ends in a rename over the
 * old file. Both directions map fields to attributes by the names in kContactFields. The reader
 * fails on an unknown field or element, which the next write would otherwise drop. Failures leave
 * as exceptions, so a caller gets the whole list or none.
 */
#include "userdepot/contacts_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "com/support.h"
#include "msxml/msxml.h"
#include "text/wtext.h"

using platform::Utf8ToWide;
using platform::WideToUtf8;
using platform::com::BStr;
using platform::com::Check;
using platform::com::ComError;
using platform::com::ComPtr;
using platform::com::Variant;

namespace {

constexpr char kRootElement[] = "contacts";
constexpr char kContactElement[] = "contact";
constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The reason becomes the error's description, which ReadContactsFile takes up again to put the
// path in front.
[[noreturn]] void Fail(const std::wstring& reason) { platform::com::IssueError(E_FAIL, reason); }

std::wstring SystemError(int error) { return Utf8ToWide(std::strerror(error)); }

// The characters of XML 1.0; the others cannot be written, not even as references.
bool IsXmlCharacter(wchar_t c) {
  // Leaves out the surrogates U+D800 to U+DFFF and most control characters: a tab (0x9) passes,
  // 0x1 does not.
  const uint32_t u = static_cast<uint32_t>(c);
  return u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u <= 0xD7FF) || (u >= 0xE000 && u <= 0xFFFD) ||
         (u >= 0x10000 && u <= 0x10FFFF);
}

bool IsWhiteSpace(std::string_view bytes) {
  return bytes.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

ComPtr<IXMLDOMDocument> NewDocument() {
  ComPtr<IXMLDOMDocument> document;
  Check(document.CreateInstance(CLSID_DOMDocument60));
  return document;
}

// The document creates the element, but only appendChild puts it into the tree; for the root
// element the parent is the document itself.
ComPtr<IXMLDOMElement> AppendElement(IXMLDOMDocument* document, IXMLDOMNode* parent, const char* name) {
  ComPtr<IXMLDOMElement> element;
  Check(document->createElement(BStr(Utf8ToWide(name)).Get(), &element));
  Check(parent->appendChild(element.Get(), nullptr));
  return element;
}

void AppendLineBreak(IXMLDOMDocument* document, IXMLDOMNode* parent) {
  ComPtr<IXMLDOMText> text;
  Check(document->createTextNode(BStr(L"\n").Get(), &text));
  Check(parent->appendChild(text.Get(), nullptr));
}

// Moves node on to its next sibling (null after the last).
void ToNextSibling(ComPtr<IXMLDOMNode>& node) {
  ComPtr<IXMLDOMNode> next;
  Check(node->get_nextSibling(&next));
  node = std::move(next);
}

std::wstring NameOf(IXMLDOMNode* node) {
  BStr name;
  Check(node->get_nodeName(&name));
  return name.Text();
}

// Compares exactly, case included: "nickname" finds nothing and gives null.
const ContactField* FieldNamed(const std::wstring& name) {
  for (const ContactField& field : kContactFields) {
    if (Utf8ToWide(field.name) == name) return &field;
  }
  return nullptr;
}

// The number serves the messages only. A field without an attribute stays empty, which is how
// SerializeContacts stores an empty text.
CContact ReadContactElement(IXMLDOMElement* element, size_t number) {
  const std::wstring which = L"contact " + std::to_wstring(number);
  CContact contact;
  ComPtr<IXMLDOMNamedNodeMap> attributes;
  Check(element->get_attributes(&attributes));
  LONG count = 0;
  if (attributes) Check(attributes->get_length(&count));
  for (LONG i = 0; i < count; ++i) {
    ComPtr<IXMLDOMNode> node;
    Check(attributes->get_item(i, &node));
    ComPtr<IXMLDOMAttribute> attribute(node);
    if (!attribute) Fail(which + L" has an attribute that cannot be read");
    const std::wstring name = NameOf(attribute.Get());
    const ContactField* field = FieldNamed(name);
    if (field == nullptr) Fail(which + L" has an unknown field \"" + name + L"\"");
    Variant value;
    Check(attribute->get_value(&value));
    contact.*field->text = WideToUtf8(value.ToText());
  }
  ComPtr<IXMLDOMNode> child;
  Check(element->get_firstChild(&child));
  for (; child; ToNextSibling(child)) {
    DOMNodeType type = NODE_INVALID;
    Check(child->get_nodeType(&type));
    // Text or a child element fails the load; passed over, it would be gone after the next write.
    if (type != NODE_COMMENT) Fail(which + L" holds more than its fields");
  }
  return contact;
}

// The parse error of the last load, as "line L, position P: reason".
std::wstring ParseFailure(IXMLDOMDocument* document) {
  ComPtr<IXMLDOMParseError> error;
  Check(document->get_parseError(&error));
  LONG line = 0, position = 0;
  BStr reason;
  // These results go unchecked: a getter that fails leaves its zero or empty text, and the message
  // is still built.
  error->get_line(&line);
  error->get_linepos(&position);
  error->get_reason(&reason);
  std::wstring text = reason.Text();
  while (!text.empty() && (text.back() == L'\n' || text.back() == L' ')) text.pop_back();
  return L"line " + std::to_wstring(line) + L", position " + std::to_wstring(position) + L": " + text;
}

CContacts ParseDocument(const std::wstring& text) {
  ComPtr<IXMLDOMDocument> document = NewDocument();
  VARIANT_BOOL loaded = VARIANT_FALSE;
  Check(document->loadXML(BStr(text).Get(), &loaded));
  // Malformed XML is reported through loaded, not as a failed HRESULT, so Check alone would let it
  // pass.
  if (!loaded) Fail(ParseFailure(document.Get()));
  ComPtr<IXMLDOMElement> root;
  Check(document->get_documentElement(&root));
  if (!root) Fail(L"it has no element");
  if (NameOf(root.Get()) != Utf8ToWide(kRootElement)) {
    Fail(L"its element is <" + NameOf(root.Get()) + L">, not <" + Utf8ToWide(kRootElement) + L">");
  }
  CContacts contacts;
  ComPtr<IXMLDOMNode> child;
  Check(root->get_firstChild(&child));
  for (; child; ToNextSibling(child)) {
    DOMNodeType type = NODE_INVALID;
    Check(child->get_nodeType(&type));
    // The line breaks between contacts bring no text nodes here, because MSXML drops text of white
    // space only unless preserveWhiteSpace is set; with it set, files from SerializeContacts would
    // fail below.
    if (type == NODE_COMMENT || type == NODE_PROCESSING_INSTRUCTION) continue;
    ComPtr<IXMLDOMElement> element(child);
    if (type != NODE_ELEMENT || !element || NameOf(element.Get()) != Utf8ToWide(kContactElement)) {
      Fail(L"<" + Utf8ToWide(kRootElement) + L"> holds something other than <" + Utf8ToWide(kContactElement) +
           L"> elements");
    }
    contacts.push_back(ReadContactElement(element.Get(), contacts.size() + 1));
  }
  return contacts;
}

// Owns a descriptor and closes it on every way out of the scope, exceptions included. A negative
// one stands for a failed open and is left alone. Close gives up the number before it closes, so
// that the destructor cannot close it a second time, when another thread may already have been
// given the same number.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  // Closes now, to see whether the last writes reached the file.
  bool Close() { return close(std::exchange(fd_, -1)) == 0; }

 private:
  int fd_;
};

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    // A write of nothing sets no errno, so one is supplied for the caller's message. A short write
    // just goes round again: 4 of 10 bytes written leave 6.
    if (written == 0) errno = EIO;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

}  // namespace

// "/home/a" and "/home/a/" give the same path, and an empty folder gives the root directory. The
// length limit covers the file name too and counts UTF-16 units, so a character above U+FFFF
// counts twice.
std::string ContactsFilePath(const std::string& folder) {
  std::string path = folder;
  if (path.empty() || path.back() != '/') path += '/';
  path += kContactsFileName;
  if (platform::Utf16Length(Utf8ToWide(path)) > kMaxContactsPathLength) {
    Fail(L"The contacts file path " + Utf8ToWide(path) + L" is longer than " +
         std::to_wstring(kMaxContactsPathLength) + L" characters.");
  }
  return path;
}

std::string SerializeContacts(const CContacts& contacts) {
  ComPtr<IXMLDOMDocument> document = NewDocument();
  ComPtr<IXMLDOMElement> root = AppendElement(document.Get(), document.Get(), kRootElement);
  AppendLineBreak(document.Get(), root.Get());
  for (size_t i = 0; i < contacts.size(); ++i) {
    ComPtr<IXMLDOMElement> element = AppendElement(document.Get(), root.Get(), kContactElement);
    for (const ContactField& field : kContactFields) {
      const std::wstring value = Utf8ToWide(contacts[i].*field.text);
      // Empty fields get no attribute; a contact with nine empty texts becomes a bare element and
      // reads back equal.
      if (value.empty()) continue;
      for (wchar_t c : value) {
        if (IsXmlCharacter(c)) continue;
        Fail(L"The contacts file cannot hold the " + Utf8ToWide(field.name) + L" of contact " +
             std::to_wstring(i + 1) + platform::FormatWide(L": it has the character U+%04X.", static_cast<unsigned>(c)));
      }
      Check(element->setAttribute(BStr(Utf8ToWide(field.name)).Get(), Variant(value).Get()));
    }
    AppendLineBreak(document.Get(), root.Get());
  }
  BStr xml;
  Check(document->get_xml(&xml));
  // The DOM hands out wide text, so the declaration is added here, where the conversion makes its
  // UTF-8 true.
  return kDeclaration + WideToUtf8(xml.Text()) + "\n";
}

CContacts ParseContacts(std::string_view bytes) {
  if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) bytes.remove_prefix(kByteOrderMark.size());
  if (IsWhiteSpace(bytes)) return {};
  if (bytes.find('\0') != std::string_view::npos) Fail(L"it holds a NUL byte");
  const std::wstring text = Utf8ToWide(bytes);
  // Bytes that are not UTF-8 cannot come back unchanged: a lone 0xFF, for one, never occurs in
  // UTF-8 output.
  if (WideToUtf8(text) != bytes) Fail(L"it is not UTF-8 text");
  return ParseDocument(text);
}

CContacts ReadContactsFile(const std::string& path) {
  const std::wstring cannot = L"The contacts file " + Utf8ToWide(path) + L" cannot be read: ";
  // Non-blocking, so that a FIFO put in the file's place cannot hold the caller.
  FileDescriptor file(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) {
    // No file yet means an empty list; other errors must not pass for one, or the next save would
    // overwrite contacts that merely could not be read.
    if (errno == ENOENT) return {};
    // O_NOFOLLOW covers the last part of the path only; links among the folders are still
    // followed.
    Fail(cannot + (errno == ELOOP ? L"it is a symbolic link" : SystemError(errno)));
  }
  struct stat status;
  // Asks the open descriptor, not the path, so the file checked is the file read even if the path
  // is replaced meanwhile.
  if (fstat(file.get(), &status) != 0) Fail(cannot + SystemError(errno));
  if (!S_ISREG(status.st_mode)) Fail(cannot + L"it is not a regular file");
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(file.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) Fail(cannot + SystemError(errno));
    if (got == 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
  }
  try {
    return ParseContacts(bytes);
  } catch (const ComError& e) {
    Fail(cannot + e.Description());
  }
}

// Writes a temporary file beside the target and renames it over the target. Being in the same
// folder keeps the rename within one file system, where it is atomic: a reader sees the old list
// or the new one, and a failure before the rename leaves the old file as it was.
void WriteContactsFile(const std::string& path, const CContacts& contacts) {
  const std::wstring cannot = L"The contacts file " + Utf8ToWide(path) + L" cannot be written: ";
  // Done before the disk is touched, so a text that XML cannot hold costs no file.
  const std::string text = SerializeContacts(contacts);
  struct stat status;
  // A failing lstat is let through, as the file may not exist yet. Without this test the rename
  // would replace a link itself, not the file it points to.
  if (lstat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    Fail(cannot + (S_ISLNK(status.st_mode) ? L"it is a symbolic link" : L"it is not a regular file"));
  }
  std::vector<char> temporary(path.begin(), path.end());
  const std::string suffix = ".XXXXXX";
  temporary.insert(temporary.end(), suffix.begin(), suffix.end());
  temporary.push_back('\0');
  // mkostemp writes the chosen name over the X's, hence the writable buffer with its own
  // terminator. It creates the file with mode 0600, and the rename carries that mode to the
  // contacts file.
  FileDescriptor file(mkostemp(temporary.data(), O_CLOEXEC));
  if (file.get() < 0) Fail(cannot + SystemError(errno));
  // The data must be on disk before the rename, or a crash could leave the new name on an
  // incomplete file.
  const bool written = WriteAll(file.get(), text) && fsync(file.get()) == 0;
  // Kept now because Close and unlink may change errno.
  const int error = errno;
  if (!file.Close() || !written) {
    unlink(temporary.data());
    Fail(cannot + SystemError(written ? errno : error));
  }
  if (rename(temporary.data(), path.c_str()) != 0) {
    const int rename_error = errno;
    unlink(temporary.data());
    Fail(cannot + SystemError(rename_error));
  }
}
