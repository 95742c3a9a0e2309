/*
 * Draws the settings window and the key capture dialog afresh each frame and turns mouse input
 * into changed form fields or calls of the form's handlers. DrawKonfig is the way in: it draws the
 * page list, the active page, the bottom panel and last the dialog, all from the state held in
 * TfrmKonfig and TForm2. ImGui itself keeps just passing state, such as whether a track bar's
 * thumb was grabbed. The fonts and the style have to be set up once, with an ImGui context in
 * place, before the first frame. Captions are stored as Windows-1250 bytes and turned into UTF-8
 * at the moment they are drawn.
 */
#include "konfig/konfig_ui.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>
#include <sys/stat.h>

#include "platform/app.h"

namespace {

// ---- colours of the theme ----
constexpr ImU32 Rgb(int r, int g, int b, int a = 255) { return IM_COL32(r, g, b, a); }
const ImU32 ColWindow = Rgb(243, 244, 246);
const ImU32 ColListBack = Rgb(226, 231, 238);
const ImU32 ColListEdgeDark = Rgb(190, 197, 207);
const ImU32 ColListEdgeLight = Rgb(250, 251, 253);
const ImU32 ColSelect = Rgb(0, 120, 215);
const ImU32 ColSelectText = Rgb(255, 255, 255);
const ImU32 ColHover = Rgb(229, 241, 251);
const ImU32 ColText = Rgb(28, 30, 34);
const ImU32 ColPanel = Rgb(160, 160, 160);
const ImU32 ColPanelLine = Rgb(200, 200, 200);
const ImU32 ColStripe = Rgb(233, 237, 242);
const ImU32 ColBorder = Rgb(173, 173, 173);
const ImU32 ColAccent = Rgb(0, 120, 215);
const ImU32 ColChannel = Rgb(214, 214, 214);
const ImU32 ColTick = Rgb(150, 150, 150);
const ImU32 ColDialog = Rgb(221, 235, 247);

// The sheet of the page control, on the window.
const ImVec2 PageOrigin(125.0f, 4.0f);
// The pages start at x = 125, so 4 pixels of window background stay free between the list and a
// page.
constexpr float PageListWidth = 121.0f;
constexpr float PageListItemHeight = 24.0f;
constexpr float BottomPanelHeight = 33.0f;

ImVec2 Add(ImVec2 a, ImVec2 b) { return ImVec2(a.x + b.x, a.y + b.y); }
// Turns page coordinates into screen coordinates. This works because DrawKonfig pins the window to
// (0, 0); OnPage(8, 12), for example, gives (133, 16).
ImVec2 OnPage(float x, float y) { return Add(PageOrigin, ImVec2(x, y)); }

// A click inside a control gives it the focus; the focused control shows a frame once the
// keyboard has been used.
void FocusAt(TfrmKonfig& form, int id, ImVec2 pos, ImVec2 size, float inset = 2.0f)
{
    // Called after the control is drawn, so the frame lies on top of it. IsWindowHovered is false
    // while a popup or modal covers the window, which keeps clicks in an open drop-down or in the
    // capture dialog from moving the focus underneath.
    const ImVec2 end = Add(pos, size);
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Left) && ImGui::IsWindowHovered() &&
        ImGui::IsMouseHoveringRect(pos, end))
        form.Focus = id;
    // A positive inset draws the frame inside the control, a negative one outside it, as the check
    // box uses.
    if (form.FocusCues && form.Focus == id)
        ImGui::GetWindowDrawList()->AddRect(ImVec2(pos.x + inset, pos.y + inset), ImVec2(end.x - inset, end.y - inset),
                                            IM_COL32(20, 20, 20, 255), 0.0f, 0, 1.0f);
}

// Stands in for a font that could not be loaded. It needs at least one font in the atlas, which
// LoadKonfigFonts provides by falling back to ImGui's built-in font.
ImFont* Or(ImFont* font) { return font != nullptr ? font : ImGui::GetIO().Fonts->Fonts[0]; }

ImFont* AddFont(const char* path, float size)
{
    // The file is looked for first because AddFontFromFileTTF treats a missing file as a
    // programming error and may assert, while here a missing font is an ordinary case answered
    // with null.
    struct stat st {};
    if (stat(path, &st) != 0)
        return nullptr;
    return ImGui::GetIO().Fonts->AddFontFromFileTTF(path, size);
}

// Text of a caption (Windows-1250) at a place, in a font.
void TextAt(ImVec2 pos, const std::string& text, ImU32 colour = ColText)
{
    ImGui::GetWindowDrawList()->AddText(pos, colour, Utf8FromCp1250(text).c_str());
}

// A push button of a given place and size; `accent` draws the default button of a panel.
bool ButtonAt(const char* id, ImVec2 pos, ImVec2 size, const std::string& caption, bool accent = false)
{
    ImGui::SetCursorScreenPos(pos);
    if (accent) {
        // The border is pushed for this one button and popped right after it under the same
        // condition; an unmatched push would leak into whatever is drawn next.
        ImGui::PushStyleColor(ImGuiCol_Border, ImGui::ColorConvertU32ToFloat4(ColAccent));
        ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 2.0f);
    }
    // ImGui hides what follows "##" but hashes the whole label. Buttons with equal captions thus
    // stay distinct, and a changed caption also changes the button's identity.
    const std::string label = Utf8FromCp1250(caption) + "##" + id;
    const bool clicked = ImGui::Button(label.c_str(), size);
    if (accent) {
        ImGui::PopStyleVar();
        ImGui::PopStyleColor();
    }
    return clicked;
}

// A flat speed button: no face until the pointer is over it.
bool FlatButtonAt(const char* id, ImVec2 pos, ImVec2 size, const std::string& caption, ImFont* font)
{
    ImGui::SetCursorScreenPos(pos);
    // The invisible button does the hit test and reports the click when the mouse is let go over
    // it; the face below is painted by hand.
    const bool clicked = ImGui::InvisibleButton(id, size);
    const bool hovered = ImGui::IsItemHovered();
    const bool held = ImGui::IsItemActive();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 end = Add(pos, size);
    // Held is tested before hovered, since both are normally true while the button is pressed.
    if (held)
        dl->AddRectFilled(pos, end, Rgb(204, 228, 247), 2.0f);
    else if (hovered)
        dl->AddRectFilled(pos, end, ColHover, 2.0f);
    else
        dl->AddRectFilled(pos, end, Rgb(255, 255, 255), 2.0f);
    dl->AddRect(pos, end, hovered || held ? ColAccent : Rgb(205, 209, 215), 2.0f);
    // The font is pushed before measuring, so that CalcTextSize and the drawing agree. The
    // position is rounded down to whole pixels to keep the glyphs sharp.
    ImGui::PushFont(font);
    const std::string text = Utf8FromCp1250(caption);
    const ImVec2 ts = ImGui::CalcTextSize(text.c_str());
    dl->AddText(ImVec2(std::floor(pos.x + (size.x - ts.x) / 2), std::floor(pos.y + (size.y - ts.y) / 2)),
                ColText, text.c_str());
    ImGui::PopFont();
    return clicked;
}

// A horizontal track bar of 0..max with a tick at every step on both sides. The thumb can be
// dragged; a click on the channel beside it moves it a page toward the click.
void TrackBar(const char* id, ImVec2 pos, ImVec2 size, int& value, int max)
{
    // The clickable area takes in the margins at both ends, but values are spread over x0 to x1
    // only. `max` must be above 0 and the width above twice the margin, as both end up in
    // divisions.
    ImGui::SetCursorScreenPos(pos);
    ImGui::InvisibleButton(id, size);
    const bool hovered = ImGui::IsItemHovered();
    const bool active = ImGui::IsItemActive();
    constexpr float Margin = 12.0f;
    constexpr float ThumbHalfWidth = 4.0f, ThumbHalfLength = 7.0f;
    const float x0 = pos.x + Margin, x1 = pos.x + size.x - Margin;
    const float cy = std::floor(pos.y + size.y / 2);
    const float mouseX = ImGui::GetIO().MousePos.x;
    // Pixel position of the thumb for the current value. A bar at x = 261 and 272 wide runs from
    // 273 to 521, so value 12 of 25 lands at 273 + 248 * 12 / 25 = 392.04, rounded down to 392.
    const auto thumbX = [&] { return std::floor(x0 + (x1 - x0) * value / max); };
    // Whether the press began on the thumb must outlast the frame, so it is kept in the window's
    // storage under the bar's own ID; each bar has its own entry.
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const ImGuiID dragId = ImGui::GetID(id);
    // True only in the frame of the press. That frame decides between grabbing the thumb and
    // paging; holding the button after a channel click neither repeats the page nor starts a drag.
    if (ImGui::IsItemActivated()) {
        // The grab area is one pixel wider than the thumb on each side, so a near miss does not
        // page.
        const bool onThumb = std::fabs(mouseX - thumbX()) <= ThumbHalfWidth + 1;
        storage->SetBool(dragId, onThumb);
        if (!onThumb)
            value = TrackBarChannelClick(value, max, (mouseX - x0) / (x1 - x0) * max);
    } else if (active && storage->GetBool(dragId)) {
        // The pointer may leave the bar during a drag, which puts t outside 0..1; the clamp holds
        // the value at the end. Within the bar it snaps to the nearest step: pointer at 400 gives
        // 127 / 248 * 25 = 12.8, hence 13.
        const float t = (mouseX - x0) / (x1 - x0);
        value = std::clamp(static_cast<int>(std::lround(t * max)), 0, max);
    } else if (hovered && ImGui::GetIO().MouseWheel != 0.0f) {
        // Only the wheel's direction counts, so a fast turn still moves one step per frame.
        value = std::clamp(value + (ImGui::GetIO().MouseWheel > 0 ? 1 : -1), 0, max);
    }
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(ImVec2(x0, cy - 2), ImVec2(x1, cy + 2), ColChannel, 2.0f);
    // Worked out again after the input above, so the bar already shows the new value in this
    // frame.
    const float xv = x0 + (x1 - x0) * value / max;
    dl->AddRectFilled(ImVec2(x0, cy - 2), ImVec2(xv, cy + 2), ColAccent, 2.0f);
    // Both ends get a tick, 26 for a maximum of 25. The half pixel centres a one-pixel line on its
    // pixel column.
    for (int i = 0; i <= max; ++i) {
        const float x = std::floor(x0 + (x1 - x0) * i / max) + 0.5f;
        dl->AddLine(ImVec2(x, cy - ThumbHalfLength - 5), ImVec2(x, cy - ThumbHalfLength - 2), ColTick);
        dl->AddLine(ImVec2(x, cy + ThumbHalfLength + 2), ImVec2(x, cy + ThumbHalfLength + 5), ColTick);
    }
    const ImU32 thumb = active ? Rgb(0, 84, 153) : hovered ? Rgb(23, 23, 23) : ColAccent;
    dl->AddRectFilled(ImVec2(std::floor(xv) - ThumbHalfWidth, cy - ThumbHalfLength),
                      ImVec2(std::floor(xv) + ThumbHalfWidth, cy + ThumbHalfLength), thumb, 2.0f);
    if (hovered || active)
        ImGui::SetTooltip("%d", value);
}

// A drop-down list that cannot be typed in, `rows` rows shown when open.
void DropDown(const char* id, ImVec2 pos, ImVec2 size, const std::vector<std::string>& items, int& index,
              ImFont* font, int rows, float rowHeight)
{
    ImGui::PushFont(font);
    // The field's height is the font size plus twice this padding, so the font must be pushed
    // first. A 14-pixel font in a 22-pixel field gets 4 pixels above and below; the lower bound of
    // 0 covers a font taller than the field.
    const float padY = std::max(0.0f, (size.y - ImGui::GetFontSize()) / 2);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(5.0f, padY));
    ImGui::SetCursorScreenPos(pos);
    ImGui::SetNextItemWidth(size.x);
    const ImGuiStyle& style = ImGui::GetStyle();
    // Applies to the list BeginCombo opens, not to the field. With 16 rows of 14 pixels and the
    // style's padding of 4 the list grows to 16 * 14 + 8 + 1 = 233 pixels and scrolls beyond that.
    ImGui::SetNextWindowSizeConstraints(
        ImVec2(size.x, 0), ImVec2(size.x, rows * rowHeight + 2 * style.WindowPadding.y + 1));
    // An index of -1, or one past the end, shows an empty field instead of reading outside the
    // list.
    const std::string preview = index >= 0 && index < static_cast<int>(items.size()) ? Utf8FromCp1250(items[index]) : "";
    if (ImGui::BeginCombo(id, preview.c_str())) {
        // A row advances by the font size plus the spacing, so the spacing makes up the difference
        // to rowHeight.
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, rowHeight - ImGui::GetFontSize()));
        for (int i = 0; i < static_cast<int>(items.size()); ++i) {
            // The mode list keeps duplicates, and rows with equal text would share one ImGui ID;
            // the row number tells them apart.
            ImGui::PushID(i);
            const bool selected = i == index;
            if (ImGui::Selectable(Utf8FromCp1250(items[i]).c_str(), selected))
                index = i;
            // Makes the list open scrolled to the chosen row.
            if (selected)
                ImGui::SetItemDefaultFocus();
            ImGui::PopID();
        }
        ImGui::PopStyleVar();
        // EndCombo belongs only to a BeginCombo that returned true, whereas the style and font
        // pops below match pushes made in either case.
        ImGui::EndCombo();
    }
    ImGui::PopStyleVar();
    ImGui::PopFont();
}

// Draws one row per page name and switches pages on a click. It shows its focus on the selected
// row, which is why it handles the focus itself and does not use FocusAt.
void DrawPageList(TfrmKonfig& form, const TKonfigFonts& fonts)
{
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float height = KonfigClientHeight - BottomPanelHeight;
    dl->AddRectFilled(ImVec2(0, 0), ImVec2(PageListWidth, height), ColListBack);
    // The soft bevel between the list and the pages.
    dl->AddLine(ImVec2(PageListWidth - 1.5f, 0), ImVec2(PageListWidth - 1.5f, height), ColListEdgeDark);
    dl->AddLine(ImVec2(PageListWidth - 0.5f, 0), ImVec2(PageListWidth - 0.5f, height), ColListEdgeLight);
    ImGui::PushFont(Or(fonts.ListBold));
    for (int i = 0; i < static_cast<int>(form.lbZakladki.Items.size()); ++i) {
        const ImVec2 pos(0, i * PageListItemHeight);
        // Ends two pixels short of the list's edge, so that a highlighted row does not paint over
        // the bevel lines drawn before it.
        const ImVec2 end(PageListWidth - 2, pos.y + PageListItemHeight);
        ImGui::SetCursorScreenPos(pos);
        ImGui::PushID(i);
        // The handler takes no argument, so the clicked row is stored in ItemIndex before the
        // call.
        if (ImGui::InvisibleButton("##page", ImVec2(end.x - pos.x, PageListItemHeight))) {
            form.lbZakladki.ItemIndex = i;
            form.lbZakladkiClick();
        }
        const bool hovered = ImGui::IsItemHovered();
        ImGui::PopID();
        // Read after the click was handled, so the highlight follows in the same frame.
        const bool selected = i == form.lbZakladki.ItemIndex;
        if (selected)
            dl->AddRectFilled(pos, end, ColSelect);
        else if (hovered)
            dl->AddRectFilled(pos, end, ColHover);
        // The focus moves when the button goes down, the page changes when it is let go.
        if (hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left))
            form.Focus = FocusPageList;
        if (selected && form.FocusCues && form.Focus == FocusPageList)
            dl->AddRect(Add(pos, ImVec2(1, 1)), Add(end, ImVec2(-1, -1)), ColSelectText);
        const float textY = std::floor(pos.y + (PageListItemHeight - ImGui::GetFontSize()) / 2);
        TextAt(ImVec2(pos.x + 8, textY), form.lbZakladki.Items[i], selected ? ColSelectText : ColText);
    }
    ImGui::PopFont();
}

void DrawGraphicsPage(TfrmKonfig& form, const TKonfigFonts& fonts)
{
    DropDown("##cbtrybgraf", OnPage(8, 12), ImVec2(297, 22), form.cbtrybgrafItems, form.cbtrybgrafIndex,
             Or(fonts.Mono), 16, 14);
    FocusAt(form, FocusModeList, OnPage(8, 12), ImVec2(297, 22));
    // Centres the check box in a slot 17 pixels high starting at y = 15. With the 13-pixel font
    // and a padding of 2 the box is itself 17 high and sits at 15 exactly.
    ImGui::SetCursorScreenPos(OnPage(312, 15 + (17 - ImGui::GetFrameHeight()) / 2));
    ImGui::Checkbox((Utf8FromCp1250(form.chfullscreenCaption) + "##chfullscreen").c_str(), &form.chfullscreen);
    // The hint goes through "%s" because SetTooltip reads its first argument as a format, and a
    // percent sign in the text would be misread.
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", Utf8FromCp1250(form.chfullscreenHint).c_str());
    // The check box is as wide as its caption, so its rectangle is taken from ImGui's last item.
    // No other item may be submitted between Checkbox and this call.
    FocusAt(form, FocusFullscreen, ImGui::GetItemRectMin(),
            ImVec2(ImGui::GetItemRectSize().x + 2, ImGui::GetItemRectSize().y), -1.0f);
}

void DrawSoundPage(TfrmKonfig& form, const TKonfigFonts& fonts)
{
    DropDown("##cbdzwiek", OnPage(8, 12), ImVec2(395, 21), form.cbdzwiekItems, form.cbdzwiekIndex,
             Or(fonts.Regular), 2, ImGui::GetFontSize() + 4);
    FocusAt(form, FocusSoundList, OnPage(8, 12), ImVec2(395, 21));
    // With the 13-pixel font this is 8 - 10 = -2, so the first label is drawn at y = 46, where
    // text centred in the 29-pixel bar at y = 38 begins.
    const float labelShift = std::floor((29 - ImGui::GetFontSize()) / 2) - 10; // level with the bar
    TextAt(OnPage(8, 48 + labelShift), form.Label1);
    TextAt(OnPage(8, 77 + labelShift), form.Label2);
    TrackBar("##TrVolDzw", OnPage(136, 38), ImVec2(272, 29), form.TrVolDzw, VolumeMax);
    FocusAt(form, FocusSoundVolume, OnPage(136, 38), ImVec2(272, 29), 1.0f);
    TrackBar("##TrVolMuz", OnPage(136, 68), ImVec2(272, 29), form.TrVolMuz, VolumeMax);
    FocusAt(form, FocusMusicVolume, OnPage(136, 68), ImVec2(272, 29), 1.0f);
}

// Draws the restore button, the column headers and the scrolling key grid. Positions and captions
// in the grid come from KeyControls, so the layout is changed there and not here.
void DrawKeysPage(TfrmKonfig& form, const TKonfigFonts& fonts)
{
    if (FlatButtonAt("##ButPrzywrocDomyslne", OnPage(30, 6), ImVec2(405, 19), form.ButPrzywrocDomyslne,
                     Or(fonts.Regular)))
        form.ButPrzywrocDomyslneClick();
    FocusAt(form, FocusRestoreKeys, OnPage(30, 6), ImVec2(405, 19));

    // Stays pushed until all three headers are drawn, since the centring below measures with the
    // current font.
    ImGui::PushFont(Or(fonts.Bold));
    TextAt(OnPage(static_cast<float>(form.lbKlawiszNazwaLeft), 32), form.lbKlawiszNazwa);
    const auto centred = [&](int left, int width, const std::string& text) {
        const float w = ImGui::CalcTextSize(Utf8FromCp1250(text).c_str()).x;
        TextAt(OnPage(std::floor(left + (width - w) / 2), 32), text);
    };
    centred(form.lbKlawiszLeft, form.lbKlawiszWidth, form.lbKlawisz);
    centred(form.lbKlawiszAltLeft, form.lbKlawiszAltWidth, form.lbKlawiszAlt);
    ImGui::PopFont();

    ImGui::SetCursorScreenPos(OnPage(KlawskrolLeft, KlawskrolTop));
    // Without padding the content starts in the corner of the box, which the offsets in
    // KeyControls count on.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::BeginChild("klawskrol", ImVec2(KlawskrolWidth, KlawskrolHeight), false);
    // This point already includes the scroll offset, so whatever is placed relative to it moves
    // along when the box scrolls. The draw list fetched next is the child's own, which clips to
    // the box.
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    for (int i = 0; i < ActionRowCount; ++i) {
        const auto& label = form.KeyControls[i];
        // Rows are 20 pixels apart and start 5 pixels down, so row 3 begins at 65. Even rows get a
        // stripe that stops 20 pixels before the right edge and leaves room for the scroll bar.
        const float rowTop = origin.y + 20.0f * i + 5;
        if (i % 2 == 0)
            dl->AddRectFilled(ImVec2(origin.x, rowTop), ImVec2(origin.x + KlawskrolWidth - 20, rowTop + 20),
                              ColStripe, 3.0f);
        TextAt(ImVec2(origin.x + label.Left, origin.y + label.Top - 1), label.Caption);
    }
    for (int k = 10; k < 30; ++k) {
        const auto& b = form.KeyControls[k];
        char id[16];
        // The ID comes from the index and not from the caption, because many buttons may show the
        // same key name or none. The longest, "##key29", fits the buffer easily.
        std::snprintf(id, sizeof id, "##key%d", k);
        // The handler gets the button's Tag, while the focus below uses the index: button 10 has
        // the focus ID 110.
        if (FlatButtonAt(id, ImVec2(origin.x + b.Left, origin.y + b.Top), ImVec2(b.Width, b.Height - 1.0f),
                         b.Caption, Or(fonts.KeyBold)))
            form.KlawiszClick(b.Tag);
        // Must run before EndChild, as its hover test asks about the current window, here the
        // scroll box.
        FocusAt(form, FocusKeyButton + k, ImVec2(origin.x + b.Left, origin.y + b.Top), ImVec2(b.Width, b.Height - 1.0f));
    }
    // The content runs to the last row's bottom, so the box scrolls only if it must.
    ImGui::SetCursorScreenPos(ImVec2(origin.x, origin.y + 20.0f * (ActionRowCount - 1) + 25));
    // Moving the cursor alone does not count as content; this one-pixel item does. It ends at 20 *
    // 9 + 25 + 1 = 206, inside the 219 pixels of the box.
    ImGui::Dummy(ImVec2(1, 1));
    ImGui::EndChild();
    ImGui::PopStyleVar();
}

// Draws the strip with Cancel and the save button. The handlers run in the middle of the frame and
// drawing goes on with the same form, so the form has to outlive the calls.
void DrawBottomPanel(TfrmKonfig& form)
{
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float top = KonfigClientHeight - BottomPanelHeight;
    dl->AddRectFilled(ImVec2(0, top), ImVec2(KonfigClientWidth, KonfigClientHeight), ColPanel);
    dl->AddLine(ImVec2(0, top + 0.5f), ImVec2(KonfigClientWidth, top + 0.5f), ColPanelLine);
    if (ButtonAt("btnanuluj", ImVec2(390, top + 4), ImVec2(83, 25), form.btnanuluj))
        form.btnanulujClick();
    FocusAt(form, FocusCancel, ImVec2(390, top + 4), ImVec2(83, 25), 3.0f);
    if (ButtonAt("btnok", ImVec2(485, top + 4), ImVec2(99, 25), form.btnok, true))
        form.btnokClick();
    FocusAt(form, FocusSave, ImVec2(485, top + 4), ImVec2(99, 25), 3.0f);
}

// Keeps ImGui's popup in step with dialog.Visible, which alone decides whether the dialog is
// shown: the popup is opened when the flag is set and closed when it is cleared.
void DrawCaptureDialog(TForm2& dialog, const TKonfigFonts& fonts)
{
    constexpr float W = 314, H = 86, PanelHeight = 29;
    // Opened only if it is not open yet. The name is resolved against the current window and ID
    // stack, so this call and BeginPopupModal have to stay at the same level.
    if (dialog.Visible && !ImGui::IsPopupOpen("##Form2"))
        ImGui::OpenPopup("##Form2");
    ImGui::SetNextWindowPos(ImVec2((KonfigClientWidth - W) / 2, (KonfigClientHeight - H) / 2));
    ImGui::SetNextWindowSize(ImVec2(W, H));
    // A window takes these values when it begins, so they are pushed before BeginPopupModal. The
    // pop of three at the end stands outside the condition because the pushes do too.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollWithMouse;
    if (ImGui::BeginPopupModal("##Form2", nullptr, flags)) {
        const ImVec2 o = ImGui::GetWindowPos();
        ImDrawList* dl = ImGui::GetWindowDrawList();
        dl->AddRectFilled(o, Add(o, ImVec2(W, H)), ColDialog);
        // A dark frame sets the borderless dialog off the window; inside it the panel's
        // lowered bevel.
        dl->AddRect(o, Add(o, ImVec2(W, H)), Rgb(84, 96, 112));
        const ImU32 shade = Rgb(150, 158, 170), light = Rgb(255, 255, 255);
        dl->AddLine(Add(o, ImVec2(1.5f, 1.5f)), Add(o, ImVec2(W - 1.5f, 1.5f)), shade);
        dl->AddLine(Add(o, ImVec2(1.5f, 1.5f)), Add(o, ImVec2(1.5f, H - 1.5f)), shade);
        dl->AddLine(Add(o, ImVec2(W - 1.5f, 1.5f)), Add(o, ImVec2(W - 1.5f, H - 1.5f)), light);
        dl->AddLine(Add(o, ImVec2(1.5f, H - 1.5f)), Add(o, ImVec2(W - 1.5f, H - 1.5f)), light);
        const float panelTop = H - 2 - PanelHeight;
        dl->AddRectFilled(Add(o, ImVec2(2, panelTop)), Add(o, ImVec2(W - 2, H - 2)), ColWindow);

        ImGui::PushFont(Or(fonts.DialogBold));
        const std::string text = Utf8FromCp1250(dialog.lbTekst);
        const float wrap = W - 16;
        // Measured with the same wrap width that is handed to AddText, otherwise the line breaks
        // and the centring would differ. For two lines of 15 pixels and panelTop = 55 the text
        // starts at 1 + (54 - 30) / 2 = 13.
        const ImVec2 ts = ImGui::CalcTextSize(text.c_str(), nullptr, false, wrap);
        const ImVec2 at = Add(o, ImVec2(std::floor((W - ts.x) / 2), std::floor(1 + (panelTop - 1 - ts.y) / 2)));
        dl->AddText(ImGui::GetFont(), ImGui::GetFontSize(), at, Rgb(16, 42, 80), text.c_str(), nullptr, wrap);
        ImGui::PopFont();

        if (ButtonAt("btnZaden", Add(o, ImVec2(1 + 7, panelTop + 3)), ImVec2(144, 23), dialog.btnZaden))
            dialog.btnZadenClick();
        if (ButtonAt("btnAnuluj", Add(o, ImVec2(1 + 158, panelTop + 3)), ImVec2(144, 23), dialog.btnAnuluj))
            dialog.btnAnulujClick();
        // Checked after the buttons, so a handler that clears Visible closes the popup in the same
        // frame. It also catches a dialog hidden between two frames, and it has to be called
        // inside the popup.
        if (!dialog.Visible)
            ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
    }
    ImGui::PopStyleVar(3);
}

} // namespace

// Bytes below 0x80 are copied as they are; the rest go through the table to a code point written
// as two or three bytes. For example 0x9C becomes U+015B and is written as C5 9B, and 0x80 becomes
// U+20AC, written as E2 82 AC. Bytes with no character give the replacement character U+FFFD.
std::string Utf8FromCp1250(const std::string& text)
{
    static const unsigned short High[128] = {
        0x20AC, 0xFFFD, 0x201A, 0xFFFD, 0x201E, 0x2026, 0x2020, 0x2021, 0xFFFD, 0x2030, 0x0160, 0x2039, 0x015A,
        0x0164, 0x017D, 0x0179, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0xFFFD, 0x2122,
        0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6,
        0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, 0x00B0, 0x00B1, 0x02DB, 0x0142,
        0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, 0x0154,
        0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD,
        0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA,
        0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
        0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4,
        0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
    };
    std::string out;
    // A lower bound only, as a single byte can grow to three.
    out.reserve(text.size());
    // The loop variable is unsigned because plain char may be signed, and a byte such as 0x9C
    // would then be negative and index outside the table.
    for (unsigned char c : text) {
        const unsigned cp = c < 0x80 ? c : High[c - 0x80];
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            // Three bytes are the longest form needed, since the table holds 16-bit values.
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

// Loads the fonts into the atlas. All but Regular may come back null; the drawing code passes them
// through Or, which then falls back to the first font.
TKonfigFonts LoadKonfigFonts()
{
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    TKonfigFonts f;
    // A build that carries its fonts (the Windows one) has them in fonts/ beside data/ (the
    // game's data stays the same files on every system: a network game compares them);
    // otherwise they come from the system's font packages.
    const std::string parent = ProgramDataParent();
    auto font = [&](const char* systemFolder, const char* file, float size) {
        // A font shipped with the program wins over the system's; only if it is absent, or there
        // is no parent folder, is the system folder tried.
        if (ImFont* own = parent.empty() ? nullptr : AddFont((parent + "/fonts/" + file).c_str(), size))
            return own;
        return *systemFolder ? AddFont((std::string(systemFolder) + file).c_str(), size) : nullptr;
    };
#ifdef _WIN32
    constexpr const char* DejaVu = ""; // Windows has neither font family of its own
    constexpr const char* Liberation = "";
#else
    constexpr const char* DejaVu = "/usr/share/fonts/truetype/dejavu/";
    constexpr const char* Liberation = "/usr/share/fonts/truetype/liberation/";
#endif
    // The first font added is ImGui's default for everything not told otherwise.
    f.Regular = font(DejaVu, "DejaVuSans.ttf", 13.0f);
    // Guarantees that the atlas has a first font, on which Or depends. It has to stay ahead of the
    // other loads so that Regular is that first font.
    if (f.Regular == nullptr)
        f.Regular = atlas->AddFontDefault();
    f.Bold = font(DejaVu, "DejaVuSans-Bold.ttf", 13.0f);
    // Narrow enough for "Arrow Right" within the 80-pixel key buttons.
    f.KeyBold = font(DejaVu, "DejaVuSansCondensed-Bold.ttf", 13.0f);
    f.ListBold = font(DejaVu, "DejaVuSans-Bold.ttf", 14.0f);
    // FormatMode lines up its columns with spaces, which only a fixed-width font keeps in line.
    f.Mono = font(Liberation, "LiberationMono-Regular.ttf", 14.0f);
    f.DialogBold = font(DejaVu, "DejaVuSans-Bold.ttf", 15.0f);
    return f;
}

void ApplyKonfigStyle()
{
    // Sets the whole colour table, so it must come before the single colours below or it would
    // overwrite them.
    ImGui::StyleColorsLight();
    ImGuiStyle& s = ImGui::GetStyle();
    s.WindowRounding = 0.0f;
    s.WindowBorderSize = 0.0f;
    s.WindowPadding = ImVec2(6, 4); // tooltips and drop-down lists; the windows set their own
    s.FrameRounding = 2.0f;
    s.FrameBorderSize = 1.0f;
    s.FramePadding = ImVec2(5, 2);
    s.PopupRounding = 2.0f;
    s.PopupBorderSize = 1.0f;
    s.GrabRounding = 2.0f;
    s.ScrollbarRounding = 2.0f;
    s.ScrollbarSize = 12.0f;
    s.ItemSpacing = ImVec2(6, 4);
    s.ItemInnerSpacing = ImVec2(5, 4);
    auto c = [](ImU32 v) { return ImGui::ColorConvertU32ToFloat4(v); };
    ImVec4* col = s.Colors;
    col[ImGuiCol_Text] = c(ColText);
    col[ImGuiCol_WindowBg] = c(ColWindow);
    // Transparent, so the scroll box of the keys page shows the window's background.
    col[ImGuiCol_ChildBg] = ImVec4(0, 0, 0, 0);
    col[ImGuiCol_PopupBg] = c(Rgb(255, 255, 255));
    col[ImGuiCol_Border] = c(ColBorder);
    col[ImGuiCol_FrameBg] = c(Rgb(255, 255, 255));
    // The same white in all three states, so fields do not change colour under the pointer.
    col[ImGuiCol_FrameBgHovered] = c(Rgb(255, 255, 255));
    col[ImGuiCol_FrameBgActive] = c(Rgb(255, 255, 255));
    col[ImGuiCol_Button] = c(Rgb(229, 229, 229));
    col[ImGuiCol_ButtonHovered] = c(ColHover);
    col[ImGuiCol_ButtonActive] = c(Rgb(204, 228, 247));
    // Header colours belong to the rows of the drop-down lists, this one to the selected row.
    col[ImGuiCol_Header] = c(Rgb(204, 228, 247));
    col[ImGuiCol_HeaderHovered] = c(ColHover);
    col[ImGuiCol_HeaderActive] = c(Rgb(204, 228, 247));
    col[ImGuiCol_CheckMark] = c(ColAccent);
    col[ImGuiCol_ScrollbarBg] = c(Rgb(240, 240, 240));
    col[ImGuiCol_ModalWindowDimBg] = ImVec4(0.05f, 0.08f, 0.12f, 0.30f);
}

// Draws one whole frame; call it between ImGui's NewFrame and Render. Fixing the window at (0, 0)
// is what lets the helpers use window positions as screen positions.
void DrawKonfig(TfrmKonfig& form, TForm2& dialog, const TKonfigFonts& fonts)
{
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(KonfigClientWidth, KonfigClientHeight));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                   ImGuiWindowFlags_NoScrollWithMouse;
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::Begin("##frmKonfig", nullptr, flags);
    // Popped straight after Begin, which has already taken the zero padding; tooltips and
    // drop-down lists opened later should get the style's own padding.
    ImGui::PopStyleVar();
    ImGui::PushFont(Or(fonts.Regular));
    DrawPageList(form, fonts);
    // An index of -1, no page active, draws neither page and leaves the area empty.
    switch (form.pgZakladki.ActivePageIndex) {
    case 0: DrawGraphicsPage(form, fonts); break;
    case 1: DrawSoundPage(form, fonts); break;
    case 2: DrawKeysPage(form, fonts); break;
    default: break;
    }
    DrawBottomPanel(form);
    // Comes after the pages, so a dialog made visible by a key button's click is opened in the
    // same frame.
    DrawCaptureDialog(dialog, fonts);
    ImGui::PopFont();
    ImGui::End();
}
