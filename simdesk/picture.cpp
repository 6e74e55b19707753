// The screen drawn as SVG. Frames are drawn where the model says they are, one rectangle per
// element with a frame, classed by the kind of control so a person tells buttons from fields;
// labels are cut to what fits their frame. Chinese labels need a CJK font: the page names the
// ones the setup installs here and the system's on a Mac.
#include "simdesk/picture.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace simdesk {
namespace {

// Must match the font-size in kStyle: labels are measured and placed with this number, but drawn
// at the size the stylesheet gives.
constexpr double kFontSize = 12;
constexpr double kMargin = 10;

// Order matters among the classes: they weigh the same, so the later rule wins, and .selected has
// to follow .button to change its fill. The plain rect rule loses to a class wherever it stands.
// Classes that set no fill, such as focus and mark, keep its fill:none and so don't cover what
// lies under them.
const char* const kStyle =
    "text{font-family:'WenQuanYi Zen Hei','Noto Sans CJK SC','PingFang SC',sans-serif;"
    "font-size:12px;fill:#1d2330;white-space:pre}"
    ".desk{fill:#dfe3ea}"
    "rect{fill:none;stroke:#8a93a3;stroke-width:1}"
    ".window{fill:#ffffff;stroke:#4a5568;stroke-width:1.5}"
    ".dialog{fill:#fbfbfd;stroke:#2b6cb0;stroke-width:1.5}"
    ".sheet{fill:#fffdf7;stroke:#c05621;stroke-width:2}"
    ".menu{fill:#f7f5ff;stroke:#6b46c1;stroke-width:1.5}"
    ".item{stroke:#9f7aea}"
    ".button{fill:#ebf4ff;stroke:#3182ce}"
    ".field{fill:#ffffff;stroke:#38a169;stroke-width:1.5}"
    ".text{stroke:none}"
    ".list{stroke:#a0aec0;stroke-dasharray:4 2}"
    ".row{stroke:#cbd5e0}"
    ".web{stroke:#718096;stroke-dasharray:2 3}"
    ".group{stroke:#cbd5e0;stroke-dasharray:3 3}"
    ".selected{fill:#fefcbf}"
    ".disabled{opacity:0.45}"
    ".focus{stroke:#e53e3e;stroke-width:3}"
    ".title{font-weight:bold}"
    ".placeholder{fill:#a0aec0;font-style:italic}"
    ".mark{stroke:#d53f8c;stroke-width:3;stroke-dasharray:6 3}"
    ".mark-point{fill:#d53f8c;fill-opacity:0.35;stroke:#d53f8c;stroke-width:2}"
    ".pointer{fill:#000000;stroke:#ffffff;stroke-width:1}";

// The kind of control a role is drawn as.
std::string kindOf(const ShownElement& e, bool isRoot, bool menu) {
  // A menu's root is drawn as a menu whatever its role. The subrole is looked at only for a root,
  // so a dialog further down is classed by its role alone.
  if (isRoot) return menu ? "menu" : e.subrole == "AXDialog" ? "dialog" : "window";
  static const std::pair<std::string_view, const char*> kinds[] = {{"AXSheet", "sheet"},
                                                                   {"AXMenu", "menu"},
                                                                   {"AXMenuItem", "item"},
                                                                   {"AXButton", "button"},
                                                                   {"AXPopUpButton", "button"},
                                                                   {"AXMenuButton", "button"},
                                                                   {"AXLink", "button"},
                                                                   {"AXCheckBox", "button"},
                                                                   {"AXRadioButton", "button"},
                                                                   {"AXTab", "button"},
                                                                   {"AXTextField", "field"},
                                                                   {"AXTextArea", "field"},
                                                                   {"AXComboBox", "field"},
                                                                   {"AXSearchField", "field"},
                                                                   {"AXStaticText", "text"},
                                                                   {"AXHeading", "text"},
                                                                   {"AXImage", "text"},
                                                                   {"AXList", "list"},
                                                                   {"AXOutline", "list"},
                                                                   {"AXTable", "list"},
                                                                   {"AXBrowser", "list"},
                                                                   {"AXScrollArea", "list"},
                                                                   {"AXRow", "row"},
                                                                   {"AXCell", "row"},
                                                                   {"AXWebArea", "web"},
                                                                   {"AXWindow", "window"}};
  // Roles are compared whole. One that isn't in the table falls through to the dashed "group"
  // outline, so a new role still shows up in the picture.
  for (const auto& [role, kind] : kinds)
    if (e.role == role) return kind;
  return "group";
}

// Two decimals at most, with trailing zeros cut: 12.50 gives "12.5" and 100.00 gives "100". The
// format writes a decimal point, which stops the loop before it can eat the zeros of 100.
std::string svgNumber(double d) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", d);
  std::string s = buf;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  // A small negative such as -0.001 prints as "-0.00" and is trimmed to "-0", which is written as
  // plain zero.
  return s == "-0" ? "0" : s;
}

// The next code point of UTF-8 text at i (U+FFFD for a byte that starts none), and its length.
std::pair<char32_t, size_t> decode(std::string_view s, size_t i) {
  // Plain char may be signed. Without the cast, bytes from 0x80 up could be negative, and the
  // shifts and comparisons below would go wrong.
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b = byte(i);
  // The high bits of the first byte give the length: 0xE4 >> 4 is 14, so three bytes. Continuation
  // bytes and other bytes that can't start a character give 0.
  size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  // A broken or cut-off sequence uses up one byte, so callers always move forward and never step
  // past the end. The index i itself must be inside s.
  if (len == 0 || i + len > s.size()) return {0xFFFD, 1};
  if (len == 1) return {b, 1};
  // Keeps the payload bits of the first byte: the mask is 0x1F for two bytes, 0x0F for three and
  // 0x07 for four.
  char32_t c = b & (0x7F >> len);
  for (size_t k = 1; k < len; ++k) {
    // Only the first byte is given up here, so 0xE4 followed by 'A' yields U+FFFD and then the
    // 'A', not one lost letter.
    if ((byte(i + k) & 0xC0) != 0x80) return {0xFFFD, 1};
    c = (c << 6) | (byte(i + k) & 0x3F);
  }
  // The smallest code point each length may carry, indexed by length. It turns away overlong
  // forms: 0xC0 0xAF would decode to 0x2F, which is below 0x80.
  static const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < least[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {0xFFFD, 1};
  return {c, len};
}

// The reverse of decode: U+4E2D becomes E4 B8 AD. It doesn't check c, and relies on decode having
// replaced surrogates and values above 0x10FFFF.
void append(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// About how wide a character is drawn: wide scripts take the full em.
double advance(char32_t c) {
  // An estimate, 12 for wide characters and 7.2 for the rest. No font is consulted, which keeps
  // the output independent of the machine.
  return c >= 0x2E80 ? kFontSize : kFontSize * 0.6;
}

// The first line of a label, as much as fits `width`, escaped for XML. Characters XML cannot
// carry become spaces, broken UTF-8 U+FFFD.
std::string fitted(std::string_view label, double width) {
  std::string out;
  double used = 0;
  for (size_t i = 0; i < label.size();) {
    auto [c, len] = decode(label, i);
    i += len;
    // A line break ends the label without an ellipsis, which marks only text cut for width.
    if (c == '\n' || c == '\r') break;
    double w = advance(c);
    // With width 30, "Cancel" keeps four letters (28.8), as a fifth would need 36, and becomes
    // "Canc…". If not even the first character fits, as with a negative width, the result is
    // empty. The ellipsis isn't counted in used.
    if (used + w > width) {
      if (!out.empty()) out += "\xE2\x80\xA6";  // …
      break;
    }
    used += w;
    // The width was added before escaping, so "&amp;" counts as the single character that is seen.
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c < 0x20 || c == 0xFFFE || c == 0xFFFF) {
      out += ' ';
    } else {
      append(out, c);
    }
  }
  return out;
}

// Unlike fitted, this keeps the whole text and turns line breaks into spaces. Quotes are escaped
// because the values are written between double quotes.
std::string attribute(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    auto [c, len] = decode(text, i);
    i += len;
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '"')
      out += "&quot;";
    else if (c < 0x20 || c == 0xFFFE || c == 0xFFFF)
      out += ' ';
    else
      append(out, c);
  }
  return out;
}

// Both cls and extra go in as they are, so a caller must escape what it puts there and begin extra
// with a space. A negative size is drawn as 0, since SVG doesn't allow one.
std::string rect(const Rect& r, const std::string& cls, const std::string& extra = {}) {
  return "<rect class=\"" + cls + "\"" + extra + " x=\"" + svgNumber(r.x) + "\" y=\"" + svgNumber(r.y) +
         "\" width=\"" + svgNumber(std::max(0.0, r.width)) + "\" height=\"" +
         svgNumber(std::max(0.0, r.height)) + "\"/>\n";
}

void drawElement(std::string& out, const ShownElement& e, bool isRoot, bool menu) {
  if (!e.frame) return;  // nowhere to draw it; its children are drawn where they are
  const Rect& f = *e.frame;
  std::string cls = kindOf(e, isRoot, menu);
  if (e.selected) cls += " selected";
  if (e.disabled) cls += " disabled";
  // Put on both the rectangle and the label, so either one leads back to the element.
  std::string data =
      " data-role=\"" + attribute(e.role) + "\" data-id=\"" + std::to_string(e.id) + "\"";
  if (!e.key.empty()) data += " data-key=\"" + attribute(e.key) + "\"";
  out += rect(f, cls, data);
  if (!e.label.empty()) {
    // The 8 is 4 units of padding on each side; the text starts at f.x + 4.
    std::string text = fitted(e.label, f.width - 8);
    if (!text.empty()) {
      // From 18 high, the label sits near the top, 15 below the edge. In lower frames it is
      // centred: for height 16 the baseline is y + 8 + 6 - 2, so y + 12.
      double baseline = f.height >= 18 ? f.y + 15 : f.y + f.height / 2 + kFontSize / 2 - 2;
      std::string textClass = isRoot ? "title" : e.placeholder ? "placeholder" : "label";
      out += "<text class=\"" + textClass + "\"" + data + " x=\"" + svgNumber(f.x + 4) + "\" y=\"" +
             svgNumber(baseline) + "\">" + text + "</text>\n";
    }
  }
  // Drawn last and as a second rectangle, so the element's own fill and label can't hide the
  // outline.
  if (e.focused) out += rect(f, "focus", " data-id=\"" + std::to_string(e.id) + "\"");
}

void grow(Rect& box, bool& any, const Rect& r) {
  if (!any) {
    box = r;
    any = true;
    return;
  }
  // The far edges have to be taken before x and y move. Growing x 0, width 10 by x -5, width 5
  // keeps right at 10 and gives width 15.
  double right = std::max(box.x + box.width, r.x + r.width);
  double bottom = std::max(box.y + box.height, r.y + r.height);
  box.x = std::min(box.x, r.x);
  box.y = std::min(box.y, r.y);
  box.width = right - box.x;
  box.height = bottom - box.y;
}

}  // namespace

std::string svg(const Screen& screen, const Mark& mark) {
  // The picture holds the origin, every frame and the pointer.
  Rect box{0, 0, 0, 0};
  // Already true, so the empty box at the origin counts as content and the origin stays in view.
  bool any = true;
  for (const auto& w : screen.windows)
    for (const auto& e : w.elements)
      if (e.frame) grow(box, any, *e.frame);
  // Room for the arrow drawn below, which reaches 11 to the right and 19 down from its tip.
  grow(box, any, Rect{screen.pointer.x, screen.pointer.y, 12, 20});
  if (mark.frame) grow(box, any, *mark.frame);
  // The circle has radius 7 and a stroke of 2, half of it outside, hence 8 on each side.
  if (mark.point) grow(box, any, Rect{mark.point->x - 8, mark.point->y - 8, 16, 16});
  box = Rect{box.x - kMargin, box.y - kMargin, box.width + 2 * kMargin, box.height + 2 * kMargin};

  // The size equals the viewBox, so one screen unit is one pixel. The viewBox may start below
  // zero, which keeps frames left of or above the origin visible.
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"" + svgNumber(box.x) + " " +
                    svgNumber(box.y) + " " + svgNumber(box.width) + " " + svgNumber(box.height) +
                    "\" width=\"" + svgNumber(box.width) + "\" height=\"" + svgNumber(box.height) +
                    "\">\n<style>" + kStyle + "</style>\n" + rect(box, "desk");
  for (const auto& w : screen.windows) {
    out += "<g class=\"" + std::string(w.menu ? "app-menu" : "app-window") + "\" data-app=\"" +
           attribute(w.app) + "\" data-pid=\"" + std::to_string(w.pid) + "\"" +
           (w.focusedWindow ? " data-focused=\"true\"" : "") +
           (w.frontApp ? " data-front=\"true\"" : "") + ">\n";
    // SVG paints in document order, so later windows and elements cover earlier ones. The first
    // element of a window is taken as its root.
    for (size_t i = 0; i < w.elements.size(); ++i) drawElement(out, w.elements[i], i == 0, w.menu);
    out += "</g>\n";
  }
  if (mark.frame) {
    const Rect& f = *mark.frame;
    // Three units wider on each side, so the dashes run around the element's border and not over
    // it.
    out += rect(Rect{f.x - 3, f.y - 3, f.width + 6, f.height + 6}, "mark");
  }
  if (mark.point)
    out += "<circle class=\"mark-point\" cx=\"" + svgNumber(mark.point->x) + "\" cy=\"" +
           svgNumber(mark.point->y) + "\" r=\"7\"/>\n";
  const double px = screen.pointer.x, py = screen.pointer.y;
  auto at = [&](double dx, double dy) { return svgNumber(px + dx) + "," + svgNumber(py + dy) + " "; };
  out += "<polygon class=\"pointer\" points=\"" + at(0, 0) + at(0, 16) + at(4, 12) + at(7, 19) +
         at(9, 18) + at(6, 11) + at(11, 11) + "\"/>\n</svg>\n";
  return out;
}

}  // namespace simdesk
