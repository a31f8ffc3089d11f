// The dialog stretched to the screen's width, at start-up and after each turn.
#include <array>

#include "resources/resource.h"
#include "tests/support/program_fixture.h"

namespace {

host::image::DeviceInfo Screen(int width, int height, int dpi) {
  host::image::DeviceInfo info;
  info.screenWidth = width;
  info.screenHeight = height;
  info.dpi = dpi;
  return info;
}

std::array<LONG, 4> Edges(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

class LayoutTest : public ProgramFixture {
 protected:
  RECT Rect(int id) {
    RECT r = {};
    GetWindowRect(Item(id), &r);
    return r;
  }

  // The worked layout for client width w: group boxes w - 10 wide from x = 5,
  // the buttons at x = w - 56, the combobox and target fields widened by the
  // distance the buttons moved from 188.
  void ExpectLayout(int w) {
    SCOPED_TRACE(w);
    for (int id : {IDC_SHORTCUTS_GROUP, IDC_RIGHT_GROUP, IDC_LEFT_GROUP}) {
      EXPECT_EQ(Rect(id).left, 5) << id;
      EXPECT_EQ(Rect(id).right - Rect(id).left, w - 10) << id;
    }
    for (int id : {IDC_APPLY_LEFT, IDC_BROWSE_LEFT, IDC_APPLY_RIGHT, IDC_BROWSE_RIGHT, IDC_ADD_SHORTCUT}) {
      EXPECT_EQ(Rect(id).left, w - 56) << id;
      EXPECT_EQ(Rect(id).right - Rect(id).left, 46) << id;  // 188..234 as the template made it
    }
    EXPECT_EQ(Rect(IDC_CATALOG).right - Rect(IDC_CATALOG).left, 175 + (w - 56 - 188));
    EXPECT_EQ(Rect(IDC_TARGET_LEFT).right - Rect(IDC_TARGET_LEFT).left, 138 + (w - 56 - 188));
    EXPECT_EQ(Rect(IDC_TARGET_RIGHT).right - Rect(IDC_TARGET_RIGHT).left, 138 + (w - 56 - 188));
    EXPECT_EQ(Rect(IDC_CATALOG).left, 11);
    EXPECT_EQ(Rect(IDC_TARGET_LEFT).left, 48);
  }

  // Every edge of every control the layout touches, screen pixels.
  void ExpectRects(const std::vector<std::pair<int, std::array<LONG, 4>>>& expected) {
    for (const auto& [id, edges] : expected) EXPECT_EQ(Edges(Rect(id)), edges) << "control " << id;
  }

  // Ids of the dialog's children from the top of the stacking order down.
  std::vector<int> StackingOrder() {
    std::vector<int> ids;
    for (HWND child : host::windows::Children(Dialog())) {
      if (!host::windows::IsMenuBar(child)) ids.push_back(GetDlgCtrlID(child));
    }
    return ids;
  }
};

TEST_F(LayoutTest, WorkedExampleInPortraitLandscapeAndBack) {
  MakeDevice("today", Screen(240, 320, 96));
  RECT leftLabel = {}, rightLabel = {};
  Then([&] {
    ExpectLayout(240);
    // 184, 171 and 134: the worked example.
    EXPECT_EQ(Rect(IDC_ADD_SHORTCUT).left, 184);
    leftLabel = Rect(IDC_LABEL_LEFT);
    rightLabel = Rect(IDC_LABEL_RIGHT);
    // The label field as the template made it: x 32..104, y 11..23 dialog units
    // below the 26-pixel title bar.
    EXPECT_EQ(leftLabel.left, 48);
    EXPECT_EQ(leftLabel.right, 156);
    EXPECT_EQ(leftLabel.top, 26 + 18);
    EXPECT_EQ(leftLabel.bottom, 26 + 37);
    host::windows::RotateScreen();
  });
  Then([&] {
    ExpectLayout(320);
    EXPECT_EQ(Rect(IDC_ADD_SHORTCUT).left, 264);
    host::windows::RotateScreen();
  });
  Then([&] {
    ExpectLayout(240);
    EXPECT_EQ(Edges(Rect(IDC_LABEL_LEFT)), Edges(leftLabel));
    EXPECT_EQ(Edges(Rect(IDC_LABEL_RIGHT)), Edges(rightLabel));
  });
  Run();
  EXPECT_EQ(frontEnd.StepsRun(), 3u);
}

// The whole rectangles worked out from the template at 6 x 13 base units
// below the 26-pixel title bar: only the boxes' right edges, the button
// column and the widened fields' right edges follow the width.
const std::vector<std::pair<int, std::array<LONG, 4>>> kPortrait240 = {
    {IDC_LEFT_GROUP, {5, 28, 235, 89}},       {IDC_RIGHT_GROUP, {5, 91, 235, 153}},
    {IDC_SHORTCUTS_GROUP, {5, 154, 235, 197}}, {IDC_APPLY_LEFT, {184, 44, 230, 63}},
    {IDC_BROWSE_LEFT, {184, 65, 230, 85}},    {IDC_APPLY_RIGHT, {184, 107, 230, 127}},
    {IDC_BROWSE_RIGHT, {184, 128, 230, 148}}, {IDC_ADD_SHORTCUT, {184, 169, 230, 189}},
    {IDC_LABEL_LEFT, {48, 44, 156, 63}},      {IDC_TARGET_LEFT, {48, 65, 182, 85}},
    {IDC_LABEL_RIGHT, {48, 107, 156, 127}},   {IDC_TARGET_RIGHT, {48, 128, 182, 148}},
    {IDC_CATALOG, {11, 169, 182, 307}},  // with its dropped list
};
const std::vector<std::pair<int, std::array<LONG, 4>>> kLandscape320 = {
    {IDC_LEFT_GROUP, {5, 28, 315, 89}},       {IDC_RIGHT_GROUP, {5, 91, 315, 153}},
    {IDC_SHORTCUTS_GROUP, {5, 154, 315, 197}}, {IDC_APPLY_LEFT, {264, 44, 310, 63}},
    {IDC_BROWSE_LEFT, {264, 65, 310, 85}},    {IDC_APPLY_RIGHT, {264, 107, 310, 127}},
    {IDC_BROWSE_RIGHT, {264, 128, 310, 148}}, {IDC_ADD_SHORTCUT, {264, 169, 310, 189}},
    {IDC_LABEL_LEFT, {48, 44, 156, 63}},      {IDC_TARGET_LEFT, {48, 65, 262, 85}},
    {IDC_LABEL_RIGHT, {48, 107, 156, 127}},   {IDC_TARGET_RIGHT, {48, 128, 262, 148}},
    {IDC_CATALOG, {11, 169, 262, 307}},
};

TEST_F(LayoutTest, WholeRectanglesAtBothWidths) {
  MakeDevice("today", Screen(240, 320, 96));
  Then([&] {
    ExpectRects(kPortrait240);
    host::windows::RotateScreen();
  });
  Then([&] {
    ExpectRects(kLandscape320);
    host::windows::RotateScreen();
  });
  Then([&] { ExpectRects(kPortrait240); });
  Run();
  EXPECT_EQ(frontEnd.StepsRun(), 3u);
}

TEST_F(LayoutTest, VgaAtDoubleDensityScalesEveryEdge) {
  MakeDevice("today", Screen(480, 640, 192));
  Then([&] {
    // Base units 12 x 26: every edge doubles, so the margin is 9 and the
    // buttons keep 36 pixels from the boxes' right edge.
    EXPECT_EQ(Rect(IDC_SHORTCUTS_GROUP).left, 9);
    EXPECT_EQ(Rect(IDC_SHORTCUTS_GROUP).right, 480 - 9);
    EXPECT_EQ(Rect(IDC_ADD_SHORTCUT).left, 480 - 9 - (477 - 375));
  });
  Run();
  EXPECT_EQ(frontEnd.StepsRun(), 1u);
}

TEST_F(LayoutTest, StackingOrderAfterARelayout) {
  MakeDevice("today", Screen(240, 320, 96));
  Then([&] {
    const int kStatic = -1;
    const std::vector<int> expected = {IDC_LABEL_LEFT,   IDC_APPLY_LEFT,  IDC_TARGET_LEFT,  IDC_BROWSE_LEFT,
                                       IDC_LABEL_RIGHT,  IDC_APPLY_RIGHT, IDC_TARGET_RIGHT, IDC_BROWSE_RIGHT,
                                       IDC_CATALOG,      IDC_ADD_SHORTCUT, kStatic,         kStatic,
                                       kStatic,          kStatic,          IDC_SHORTCUTS_GROUP, IDC_RIGHT_GROUP,
                                       IDC_LEFT_GROUP};
    EXPECT_EQ(StackingOrder(), expected);
    host::windows::RotateScreen();
  });
  Then([&] { EXPECT_EQ(StackingOrder().back(), IDC_LEFT_GROUP); });
  Run();
  EXPECT_EQ(frontEnd.StepsRun(), 2u);
}

struct OneDimension {
  const char* name;
  int width, height;  // from 240 x 320
};
void PrintTo(const OneDimension& c, std::ostream* out) { *out << c.name; }

class OneDimensionTest : public LayoutTest, public ::testing::WithParamInterface<OneDimension> {};

TEST_P(OneDimensionTest, NoRelayoutUntilBothChange) {
  const OneDimension& c = GetParam();
  MakeDevice("today", Screen(240, 320, 96));
  Then([&] {
    // Moving a control by hand shows whether a relayout ran.
    SetWindowPos(Item(IDC_ADD_SHORTCUT), nullptr, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    host::windows::SetScreen(c.width, c.height, 96);
  });
  Then([&] {
    EXPECT_EQ(Rect(IDC_ADD_SHORTCUT).left, 100);
    host::windows::SetScreen(c.height, c.width, 96);  // both change: a turn
  });
  Then([&] { ExpectLayout(c.height); });
  Run();
  EXPECT_EQ(frontEnd.StepsRun(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Changes, OneDimensionTest,
                         ::testing::Values(OneDimension{"HeightOnly", 240, 300}, OneDimension{"WidthOnly", 300, 320}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LayoutTest, SquareScreenTurnsWithoutRelayout) {
  MakeDevice("today", Screen(240, 240, 96));
  Then([&] {
    SetWindowPos(Item(IDC_ADD_SHORTCUT), nullptr, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    host::windows::RotateScreen();
  });
  Then([&] { EXPECT_EQ(Rect(IDC_ADD_SHORTCUT).left, 100); });
  Run();
  EXPECT_EQ(frontEnd.StepsRun(), 2u);
}

}  // namespace
