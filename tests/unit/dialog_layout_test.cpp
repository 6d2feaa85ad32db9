// The dialogs' rules without windows: message texts and their links, the
// button row, the selection box's entries, answers, widths and count-down,
// the pop-up menu's nesting, the balloon's shape and parameters, and the
// half-on-the-desktop clamp.

#include "automation/dialog_layout.h"

#include <gtest/gtest.h>

#include "engine/value.h"

namespace kova::automation {
namespace {

TEST(DialogLayout, MessageTextIsCutAndItsLineBreaksNormalised) {
  EXPECT_EQ(messageBoxText(u"a\nb\rc\r\nd"), u"a\r\nb\r\nc\r\nd");
  EXPECT_EQ(messageBoxText(u"\r\r\n\n"), u"\r\n\r\n\r\n");
  const u16 huge(10'000'000, u'x');
  const u16 cut = messageBoxText(huge);
  EXPECT_EQ(cut.size(), kMessageBoxMaxText + 3);
  EXPECT_EQ(cut.substr(cut.size() - 3), u"...");
  // Beyond the normalising limit a lone LF stays as it is.
  const u16 longText = u16(kMessageBoxNormaliseLimit, u'y') + u"\n";
  EXPECT_EQ(messageBoxText(longText), longText);
  // The cut never splits a surrogate pair.
  u16 pairs(kMessageBoxMaxText - 1, u'z');
  pairs += u"\U0001F600\U0001F600";
  const u16 cutPairs = messageBoxText(pairs);
  EXPECT_EQ(cutPairs.substr(cutPairs.size() - 3), u"...");
  EXPECT_FALSE(cutPairs[cutPairs.size() - 4] >= 0xD800 && cutPairs[cutPairs.size() - 4] <= 0xDBFF);
}

TEST(DialogLayout, ButtonsComeInRowOrderAndNoneMeansOk) {
  EXPECT_EQ(messageBoxButtons(0), std::vector<int32_t>{kBtnOk});
  EXPECT_EQ(messageBoxButtons(128), std::vector<int32_t>{kBtnOk});
  EXPECT_EQ(messageBoxButtons(kBtnCancel | kBtnNo | kBtnYes | kBtnIgnore),
            (std::vector<int32_t>{kBtnYes, kBtnNo, kBtnCancel, kBtnIgnore}));
}

TEST(DialogLayout, ButtonRowWidensANarrowBoxAndCentresInAWideOne) {
  // Three buttons: the row ends at 16 + 240; a box narrower than 266 widens.
  ButtonRow narrow = messageBoxButtonRow(100, 3, 40);
  EXPECT_EQ(narrow.clientWidth, 266);
  EXPECT_EQ(narrow.firstLeft, 16);
  EXPECT_EQ(narrow.pitch, 80);
  ButtonRow wide = messageBoxButtonRow(500, 3, 40);
  EXPECT_EQ(wide.clientWidth, 500);
  EXPECT_EQ(wide.firstLeft, (500 - 256 + 20) / 2);
  // The margins either side differ by at most a few pixels.
  const int32_t right = wide.clientWidth - (wide.firstLeft + 2 * wide.pitch + wide.buttonWidth);
  EXPECT_LE(std::abs(right - wide.firstLeft), 4);
  // A caption wider than a button makes every slot wider.
  ButtonRow big = messageBoxButtonRow(100, 2, 120);
  EXPECT_EQ(big.buttonWidth, 136);
  EXPECT_EQ(big.pitch, 141);
}

TEST(DialogLayout, LinksEndAtTheirStopCharactersAndKnowTheirPlace) {
  const u16 text = u"see http://a.example/x, then\r\n\tmail mailto:me@example.org)\r\nhttps://b.example";
  const std::vector<MessageLink> links = findMessageLinks(text);
  ASSERT_EQ(links.size(), 3u);
  EXPECT_EQ(links[0].target, u"http://a.example/x");  // the comma stays plain text
  EXPECT_EQ(text[links[0].end], u',');
  EXPECT_EQ(links[0].line, 0);
  EXPECT_EQ(links[0].lead, u"see ");
  EXPECT_EQ(links[1].target, u"mailto:me@example.org");
  EXPECT_EQ(links[1].line, 1);
  EXPECT_EQ(links[1].lead, u"\tmail ");  // the LF after the CR is not part of the line
  EXPECT_EQ(links[2].target, u"https://b.example");
  EXPECT_EQ(links[2].line, 2);
  EXPECT_EQ(links[2].lead, u"");
}

TEST(DialogLayout, LinkStopsAndNestedSchemes) {
  for (char16_t stop : {u' ', u'\x3000', u'"', u'\'', u']', u'}', u'>'}) {
    const u16 text = u16(u"http://x") + stop + u"y";
    ASSERT_EQ(findMessageLinks(text).size(), 1u);
    EXPECT_EQ(findMessageLinks(text)[0].target, u"http://x");
  }
  // A scheme inside a link is part of it; "HTTP://" is no link.
  const std::vector<MessageLink> nested = findMessageLinks(u"http://a/?to=mailto:b HTTP://c");
  ASSERT_EQ(nested.size(), 1u);
  EXPECT_EQ(nested[0].target, u"http://a/?to=mailto:b");
  // A message of nothing but links.
  u16 many;
  for (int i = 0; i < 1000; ++i) many += u"http://e.example/" + toU16(i) + u" ";
  EXPECT_EQ(findMessageLinks(many).size(), 1000u);
}

TEST(DialogLayout, SelectionKindsAndAnswerForms) {
  EXPECT_EQ(selectKind(kSlctChk | kSlctStr), SelectKind::kCheckBoxes);
  EXPECT_EQ(selectKind(kSlctLst | kSlctCmb), SelectKind::kComboBox);
  EXPECT_EQ(selectKind(0), SelectKind::kButtons);
  EXPECT_EQ(selectAnswerForm(kSlctRdo), SelectAnswerForm::kBits);
  EXPECT_EQ(selectAnswerForm(kSlctRdo | kSlctStr | kSlctNum), SelectAnswerForm::kText);
  EXPECT_EQ(selectAnswerForm(kSlctRdo | kSlctNum), SelectAnswerForm::kIndex);
}

std::vector<SelectEntry> entries(std::initializer_list<const char16_t*> texts) {
  std::vector<SelectEntry> out;
  for (const char16_t* t : texts) {
    SelectEntry e;
    e.text = t;
    e.numeric = parseNumber(t, e.number);
    out.push_back(e);
  }
  return out;
}

TEST(DialogLayout, SelectionEntriesTakeAPositionAndAMessage) {
  SelectEntries e =
      selectEntries(entries({u"100", u"200", u"Pick one", u"a", u"b"}), SelectAnswerForm::kBits);
  ASSERT_TRUE(e.position.has_value());
  EXPECT_EQ(e.position->x, 100);
  EXPECT_EQ(e.position->y, 200);
  EXPECT_EQ(e.message, u"Pick one");
  EXPECT_EQ(e.items, (std::vector<u16>{u"a", u"b"}));
  // One number alone is the message.
  e = selectEntries(entries({u"100", u"a", u"b"}), SelectAnswerForm::kBits);
  EXPECT_FALSE(e.position.has_value());
  EXPECT_EQ(e.message, u"100");
  // A bit set holds 31 items; texts and indexes any number.
  std::vector<SelectEntry> many = entries({u"message"});
  for (int i = 0; i < 10000; ++i) many.push_back({toU16(i) + u"x", false, 0});
  EXPECT_EQ(selectEntries(many, SelectAnswerForm::kBits).items.size(), kSlctMaxBitItems);
  EXPECT_EQ(selectEntries(many, SelectAnswerForm::kText).items.size(), 10000u);
  EXPECT_EQ(selectEntries({}, SelectAnswerForm::kBits).message, u"");
}

TEST(DialogLayout, SelectionAnswers) {
  const std::vector<u16> items{u"a", u"b", u"c"};
  SelectAnswer bits = selectAnswer(SelectAnswerForm::kBits, {0, 2}, items);
  EXPECT_TRUE(bits.isNumber);
  EXPECT_EQ(bits.number, 5);
  EXPECT_EQ(selectAnswer(SelectAnswerForm::kBits, {30}, items).number, 1073741824.0);
  SelectAnswer texts = selectAnswer(SelectAnswerForm::kText, {0, 2}, items);
  EXPECT_FALSE(texts.isNumber);
  EXPECT_EQ(texts.text, u"a\tc");
  SelectAnswer one = selectAnswer(SelectAnswerForm::kIndex, {1}, items);
  EXPECT_TRUE(one.isNumber);
  EXPECT_EQ(one.number, 1);
  SelectAnswer two = selectAnswer(SelectAnswerForm::kIndex, {0, 2}, items);
  EXPECT_EQ(two.text, u"0\t2");
  EXPECT_EQ(selectAnswer(SelectAnswerForm::kBits, {}, items).number, 0);
  EXPECT_EQ(selectAnswer(SelectAnswerForm::kText, {}, items).text, u"");
}

TEST(DialogLayout, SelectionWidthsAndCountDown) {
  EXPECT_EQ(selectWidths(50, 0).item, 160);
  EXPECT_EQ(selectWidths(50, 0).client, 180);
  EXPECT_EQ(selectWidths(300, 0).client, 320);
  EXPECT_EQ(selectWidths(50, 400).client, 416);
  EXPECT_EQ(timeoutFractionLeft(2, 0), 1);
  EXPECT_EQ(timeoutFractionLeft(2, 199), 1);  // steps of 200 ms
  EXPECT_EQ(timeoutFractionLeft(2, 1000), 0.5);
  EXPECT_EQ(timeoutFractionLeft(2, 5000), 0);
}

std::vector<int32_t> depths(const std::vector<PopupEntry>& e) {
  std::vector<int32_t> d;
  for (const PopupEntry& x : e) d.push_back(x.depth);
  return d;
}

TEST(DialogLayout, PopupMenuNesting) {
  const std::vector<PopupEntry> e = popupEntries({u"A", u"{B", u"C}", u"D"});
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(depths(e), (std::vector<int32_t>{0, 1, 1, 0}));
  EXPECT_TRUE(e[0].opensSubmenu);
  EXPECT_FALSE(e[3].opensSubmenu);
  EXPECT_EQ(e[1].text, u"B");
  EXPECT_EQ(e[2].text, u"C");
  EXPECT_EQ(e[3].index, 3u);
  // Two levels closed by one item.
  EXPECT_EQ(depths(popupEntries({u"A", u"{B", u"{C}}", u"D"})), (std::vector<int32_t>{0, 1, 2, 0}));
  // Unbalanced: a "{" with nothing before it, surplus "}".
  const std::vector<PopupEntry> odd = popupEntries({u"{A}}}", u"B}", u"{C"});
  EXPECT_EQ(depths(odd), (std::vector<int32_t>{0, 0, 1}));
  EXPECT_EQ(odd[0].text, u"A");
  EXPECT_TRUE(odd[1].opensSubmenu);
  // 100 levels stop at 16.
  std::vector<u16> deep{u"top"};
  for (int i = 0; i < 100; ++i) deep.push_back(u"{x" + toU16(i));
  const std::vector<PopupEntry> d = popupEntries(deep);
  EXPECT_EQ(d.back().depth, kPopupMaxDepth);
  EXPECT_EQ(d.back().text, u"x99");
}

TEST(DialogLayout, BalloonShapes) {
  const BalloonShape plain = balloonShape(100, 30, 0);
  EXPECT_EQ(plain.width, 120);
  EXPECT_EQ(plain.height, 50);
  EXPECT_EQ(plain.outline.size(), 4u);
  const BalloonShape top = balloonShape(100, 30, 1);
  EXPECT_EQ(top.height, 60);
  EXPECT_EQ(top.textTop, 20);
  EXPECT_EQ(top.outline.size(), 7u);
  // The tail's tip touches the window's top edge at a third of the width.
  EXPECT_EQ(top.outline[2].y, 0);
  EXPECT_EQ(top.outline[2].x, 40);
  const BalloonShape right = balloonShape(100, 30, 4);
  EXPECT_EQ(right.width, 130);
  EXPECT_EQ(right.textLeft, 10);
  bool tip = false;
  for (const BalloonPoint& p : right.outline) tip |= p.x == 130;
  EXPECT_TRUE(tip);
  EXPECT_EQ(balloonShape(-5, -5, 99).width, 20);
}

TEST(DialogLayout, BalloonStyleClampsWhatIsOutOfRange) {
  BalloonStyle s = balloonStyle(1e6, -1, 0x10000000000, 1000);
  EXPECT_EQ(s.fontSize, kBalloonMaxFontSize);
  EXPECT_EQ(s.textColor, 0u);
  EXPECT_EQ(s.backColor, kBalloonYellow);
  EXPECT_EQ(s.transparency, BalloonStyle::Transparency::kTranslucent);
  EXPECT_EQ(s.opacity, 8);
  EXPECT_EQ(balloonStyle(0, 0, 0, 0).fontSize, 0);
  EXPECT_EQ(balloonStyle(3, 0, 0, 0).fontSize, 6);
  EXPECT_EQ(balloonStyle(0, 0, 0x00FF0000, 100).opacity, 155);
  EXPECT_EQ(balloonStyle(0, 0, 0x00FF0000, 0).backColor, 0x00FF0000u);
  // The clear background takes the colour key: yellow, or black when the
  // text is yellow.
  BalloonStyle clear = balloonStyle(0, 0x0000FF, 0, -1);
  EXPECT_EQ(clear.transparency, BalloonStyle::Transparency::kClearBackground);
  EXPECT_EQ(clear.colourKey, kBalloonYellow);
  EXPECT_EQ(clear.backColor, kBalloonYellow);
  EXPECT_EQ(balloonStyle(0, kBalloonYellow, 0, -2).colourKey, 0u);
  EXPECT_EQ(balloonStyle(0, 0, 0, -7).transparency, BalloonStyle::Transparency::kOpaque);
}

TEST(DialogLayout, PositionsStayHalfOnTheDesktop) {
  const ScreenArea desktop{0, 0, 1920, 1080};
  DialogPoint p = clampHalfOnDesktop(100, 100, 200, 100, desktop);
  EXPECT_EQ(p.x, 100);
  EXPECT_EQ(p.y, 100);
  p = clampHalfOnDesktop(-1000000000000LL, 5000, 200, 100, desktop);
  EXPECT_EQ(p.x, -100);
  EXPECT_EQ(p.y, 1030);
  p = clampHalfOnDesktop(1900, -60, 200, 100, desktop);
  EXPECT_EQ(p.x, 1820);
  EXPECT_EQ(p.y, -50);
}

}  // namespace
}  // namespace kova::automation
