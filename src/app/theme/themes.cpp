/*
 * Maps a theme name to colours, a QPalette and Qt style sheets. theme_of reduces a name to one of
 * four columns, and any unknown name lands on Light. Each PerTheme table holds one literal per
 * column and is read with that column. The ThemeManager functions pick values from these tables,
 * let non-empty custom colours override some of them through custom_or, and build sheets with
 * StyleSheet::rule. get_application_style joins four of these sheets into one; the others are used
 * alone.
 */
#include "theme/themes.h"

#include "theme/style_sheet.h"

#include <QStringList>

#include <initializer_list>
#include <utility>

namespace {

// The column of each theme in the tables below.
enum class Theme { Dark, Light, Dracula, AnuPpuccin };

// Names match exactly and case-sensitively, so "dark" or an empty name maps to Light;
// is_dark_theme therefore treats every name except the three dark ones as light.
Theme theme_of(const QString &name)
{
    if (name == QLatin1String("Dracula"))
        return Theme::Dracula;
    if (name == QLatin1String("AnuPpuccin"))
        return Theme::AnuPpuccin;
    if (name == QLatin1String("Dark"))
        return Theme::Dark;
    return Theme::Light;
}

// One value per theme, in the column order Dark, Light, Dracula, AnuPpuccin.
struct PerTheme
{
    // Indexed by the Theme enumerator's value, so the literals must follow the enum's order: Dark
    // 0, Light 1, Dracula 2, AnuPpuccin 3.
    const char *values[4];

    // Returns a QString, so callers can concatenate the value into a sheet or pass it to QColor.
    QString operator[](Theme theme) const { return QLatin1String(values[int(theme)]); }
};

// clang-format off
// ---- Shared across widgets -------------------------------------------------
//                                 Dark        Light       Dracula     AnuPpuccin
constexpr PerTheme text_fg      {{"#e4e4e7", "#18181b", "#f8f8f2", "#cdd6f4"}};
// Also draws the bottom edge and separators of the tool bar and the bottom edge of the title bar.
constexpr PerTheme border       {{"#3f3f46", "#e4e4e7", "#6272a4", "#313244"}};
// Serves as the palette's Highlight, the sidebar's selection marker, the search box's focus border
// and the current tab's underline.
constexpr PerTheme accent_strong{{"#3b82f6", "#2563eb", "#bd93f9", "#cba6f7"}};
constexpr PerTheme chrome_bg    {{"#18181b", "#f4f4f5", "#282a36", "#1e1e2e"}}; // title bar, tool bar, tabs
constexpr PerTheme page_bg      {{"#09090b", "#ffffff", "#21222c", "#11111b"}}; // editor, title, tabs

// ---- Application palette ---------------------------------------------------
constexpr PerTheme pal_window   {{"#18181b", "#f4f4f5", "#282a36", "#11111b"}};
// Base also fills the text fields styled by input_style, which sets no colour of its own.
constexpr PerTheme pal_base     {{"#27272a", "#ffffff", "#44475a", "#1e1e2e"}};
constexpr PerTheme pal_alt_base {{"#3f3f46", "#f4f4f5", "#6272a4", "#313244"}};
constexpr PerTheme pal_tip_base {{"#18181b", "#ffffff", "#282a36", "#181825"}};
constexpr PerTheme pal_button   {{"#27272a", "#e4e4e7", "#44475a", "#1e1e2e"}};
constexpr PerTheme pal_bright   {{"#ef4444", "#dc2626", "#ff5555", "#f38ba8"}};
constexpr PerTheme pal_link     {{"#60a5fa", "#2563eb", "#8be9fd", "#89b4fa"}};
// Text drawn over Highlight (accent_strong): white in Dark and Light, and the near-black page
// tones in Dracula and AnuPpuccin.
constexpr PerTheme pal_hl_text  {{"#ffffff", "#ffffff", "#282a36", "#1e1e2e"}};

// Equals editor_code_bg only for Light and AnuPpuccin; Dark and Dracula use a different grey here
// than in the editor sheet's pre rule.
constexpr PerTheme code_block_bg{{"#373E47", "#f4f4f5", "#373A47", "#181825"}};
// The code blocks' "Copy": readable on their background (contrast over 4.5).
constexpr PerTheme copy_button_fg{{"#d4d4d8", "#3f3f46", "#f8f8f2", "#cdd6f4"}};

// ---- Highlighter colours ---------------------------------------------------
struct SyntaxRow
{
    // The name under which get_syntax_colors stores the row and syntax_color_keys lists it.
    const char *key;
    PerTheme colors;
};
//                                        Dark        Light       Dracula     AnuPpuccin
constexpr SyntaxRow syntax_table[] = {
    {"keyword",        {{"#f472b6", "#db2777", "#ff79c6", "#cba6f7"}}},
    {"keyword_pseudo", {{"#c084fc", "#7c3aed", "#bd93f9", "#f5c2e7"}}},
    {"string",         {{"#facc15", "#ca8a04", "#f1fa8c", "#a6e3a1"}}},
    {"comment",        {{"#71717a", "#a1a1aa", "#6272a4", "#6c7086"}}},
    {"function",       {{"#4ade80", "#16a34a", "#50fa7b", "#89b4fa"}}},
    {"class",          {{"#60a5fa", "#2563eb", "#8be9fd", "#f9e2af"}}},
    {"number",         {{"#e879f9", "#a21caf", "#bd93f9", "#fab387"}}},
    {"decorator",      {{"#9333ea", "#9333ea", "#50fa7b", "#f5e0dc"}}},
    {"default",        {{"#e4e4e7", "#18181b", "#f8f8f2", "#cdd6f4"}}},
    {"inline_code",    {{"#fb923c", "#ea580c", "#ffb86c", "#f38ba8"}}},
    {"highlight_bg",   {{"#facc15", "#fef08a", "#f1fa8c", "#fab387"}}},
    {"highlight_text", {{"#000000", "#000000", "#282a36", "#1e1e2e"}}},
};

// ---- Editor ------------------------------------------------------------------
constexpr PerTheme editor_accent {{"#60a5fa", "#2563eb", "#8be9fd", "#cba6f7"}};
// Fills the editor's pre blocks and the copy button's background on hover.
constexpr PerTheme editor_code_bg{{"#27272a", "#f4f4f5", "#44475a", "#181825"}};
// Each selection foreground is chosen against its background, e.g. black on Light's light blue
// #93c5fd and white on Dark's #3b82f6.
constexpr PerTheme editor_sel_bg {{"#3b82f6", "#93c5fd", "#bd93f9", "#45475a"}};
constexpr PerTheme editor_sel_fg {{"#ffffff", "#000000", "#282a36", "#cdd6f4"}};

// ---- Sidebar -------------------------------------------------------------------
constexpr PerTheme sidebar_hover   {{"rgba(255, 255, 255, 0.05)", "rgba(0, 0, 0, 0.05)",
                                     "rgba(255, 255, 255, 0.05)", "rgba(255, 255, 255, 0.05)"}};
// Translucent, so the selected row darkens whatever sidebar background lies under it, custom or
// transparent.
constexpr PerTheme sidebar_selected{{"rgba(0, 0, 0, 0.2)", "rgba(0, 0, 0, 0.1)",
                                     "rgba(0, 0, 0, 0.2)", "rgba(0, 0, 0, 0.2)"}};
// Dark and Dracula always write the selected row in white; the others keep the text colour.
constexpr bool sidebar_selected_white[] = {true, false, true, false};

// ---- Scroll bars -------------------------------------------------------------
constexpr PerTheme scroll_handle      {{"#3f3f46", "#cbd5e1", "#6272a4", "#585b70"}};
// The hover colour of the scroll handle; a disabled vertical handle turns transparent in every
// theme.
constexpr PerTheme scroll_handle_hover{{"#71717a", "#94a3b8", "#bd93f9", "#89b4fa"}};

// ---- Search box --------------------------------------------------------------
constexpr PerTheme search_bg    {{"rgba(0, 0, 0, 0.2)", "rgba(255, 255, 255, 0.5)",
                                  "rgba(0, 0, 0, 0.2)", "rgba(0, 0, 0, 0.2)"}};
// The search box's resting border; focus replaces it with a solid accent_strong border.
constexpr PerTheme search_border{{"rgba(255, 255, 255, 0.1)", "rgba(0, 0, 0, 0.1)",
                                  "rgba(255, 255, 255, 0.1)", "rgba(255, 255, 255, 0.1)"}};

// ---- Title bar -----------------------------------------------------------------
constexpr PerTheme titlebar_hover  {{"rgba(255, 255, 255, 0.1)", "rgba(0, 0, 0, 0.05)",
                                     "rgba(255, 255, 255, 0.1)", "rgba(255, 255, 255, 0.1)"}};
// Pressed is a stronger step of the same tint as hover: alpha 0.15 against 0.1 in the dark themes,
// 0.1 against 0.05 in Light.
constexpr PerTheme titlebar_pressed{{"rgba(255, 255, 255, 0.15)", "rgba(0, 0, 0, 0.1)",
                                     "rgba(255, 255, 255, 0.15)", "rgba(255, 255, 255, 0.15)"}};

// ---- Tabs ----------------------------------------------------------------------
// In Light the current tab is the page's white among grey ones, as the
// dark themes show it lighter among darker ones.
constexpr PerTheme tab_idle   {{"#09090b", "#e4e4e7", "#21222c", "#11111b"}};
// The text of idle tabs; the selected tab switches to text_fg, and neither follows a custom text
// colour.
constexpr PerTheme tab_idle_fg{{"#e4e4e7", "#52525b", "#f8f8f2", "#cdd6f4"}};
constexpr PerTheme tab_active {{"#27272a", "#ffffff", "#44475a", "#313244"}};
constexpr PerTheme tab_hovered{{"#18181b", "#f4f4f5", "#313244", "#181825"}};
// clang-format on

QString custom_or(const QString &custom, const QString &fallback)
{
    // An empty string means no custom colour, as in ThemeValues; any non-empty string replaces the
    // table value as it is given.
    return custom.isEmpty() ? fallback : custom;
}

using StyleSheet::px;
using StyleSheet::rule;

// A font-family list for pre and code: the first installed family is used, and monospace is the
// generic last resort.
const QString code_font = QStringLiteral("Consolas, \"JetBrains Mono\", monospace");

// Shared by get_editor_style and get_title_style; the #TitleEdit selector matches only a
// QPlainTextEdit whose object name is TitleEdit.
QString title_edit_rule(const QString &background, const QString &text)
{
    return rule("QPlainTextEdit#TitleEdit",
                {{"font-size", px(32)},
                 {"font-weight", QStringLiteral("700")},
                 {"border", QStringLiteral("none")},
                 {"background-color", background},
                 {"color", text},
                 {"padding-left", px(0)},
                 {"padding-right", px(0)},
                 {"padding-top", px(10)},
                 {"padding-bottom", px(0)},
                 {"margin-bottom", px(0)}});
}

} // namespace

bool ThemeManager::is_dark_theme(const QString &theme)
{
    // For example, "Dracula" maps to the Dracula column and counts as dark, while an unknown name
    // such as "Custom" maps to Light and does not.
    return theme_of(theme) != Theme::Light;
}

QPalette ThemeManager::get_palette(const QString &theme, const QString &global_bg, const QString &text_color)
{
    const Theme t = theme_of(theme);
    // A custom text colour replaces the theme's colour for window, tooltip, plain and button text
    // alike.
    const QColor text(custom_or(text_color, text_fg[t]));
    QPalette palette;
    // Sets a role for every colour group at once; dim overrides the Disabled group afterwards.
    auto set
        = [&palette](QPalette::ColorRole role, const QColor &color) { palette.setColor(QPalette::All, role, color); };
    set(QPalette::Window, QColor(custom_or(global_bg, pal_window[t])));
    set(QPalette::WindowText, text);
    set(QPalette::Base, QColor(pal_base[t]));
    set(QPalette::AlternateBase, QColor(pal_alt_base[t]));
    set(QPalette::ToolTipBase, QColor(pal_tip_base[t]));
    set(QPalette::ToolTipText, text);
    set(QPalette::Text, text);
    set(QPalette::Button, QColor(pal_button[t]));
    set(QPalette::ButtonText, text);
    set(QPalette::BrightText, QColor(pal_bright[t]));
    set(QPalette::Link, QColor(pal_link[t]));
    set(QPalette::Highlight, QColor(accent_strong[t]));
    set(QPalette::HighlightedText, QColor(pal_hl_text[t]));
    // With every group alike, a disabled menu entry or button looked exactly
    // like one that works; its text fades halfway into what it stands on.
    const auto dim = [&palette](QPalette::ColorRole role, QPalette::ColorRole background) {
        // The colours are mixed from the Active group, which still equals Disabled here because
        // set wrote every group the same.
        const QColor a = palette.color(QPalette::Active, role);
        const QColor b = palette.color(QPalette::Active, background);
        // For Light, WindowText #18181b over Window #f4f4f5 gives red (0x18 + 0xf4) / 2 = 0x86,
        // the same for green, and blue (0x1b + 0xf5) / 2 = 0x88, so disabled text is #868688.
        palette.setColor(
            QPalette::Disabled, role,
            QColor::fromRgbF((a.redF() + b.redF()) / 2, (a.greenF() + b.greenF()) / 2, (a.blueF() + b.blueF()) / 2));
    };
    // Each text role is dimmed against the background it is drawn on; Highlight, Link, BrightText
    // and the tooltip colours keep one value in every group.
    dim(QPalette::WindowText, QPalette::Window);
    dim(QPalette::ButtonText, QPalette::Button);
    dim(QPalette::Text, QPalette::Base);
    return palette;
}

// The same accent_strong value as the palette's Highlight, so the sidebar's marker matches
// selections elsewhere.
QColor ThemeManager::get_selection_marker_color(const QString &theme)
{
    return QColor(accent_strong[theme_of(theme)]);
}

// For example, Dark gives #373E47 here, while the editor sheet's pre rule paints #27272a from
// editor_code_bg.
QColor ThemeManager::get_code_bg_color(const QString &theme)
{
    return QColor(code_block_bg[theme_of(theme)]);
}

// The editor sheet's QToolButton rule reads the same table, so the button's resting colour agrees
// with what this returns.
QColor ThemeManager::copy_button_color(const QString &theme)
{
    return QColor(copy_button_fg[theme_of(theme)]);
}

QMap<QString, QString> ThemeManager::get_syntax_colors(const QString &theme)
{
    const Theme t = theme_of(theme);
    // Each row of syntax_table becomes one entry; QMap keeps the entries sorted by key, not in
    // table order.
    QMap<QString, QString> colors;
    for (const SyntaxRow &row : syntax_table)
        colors.insert(QLatin1String(row.key), row.colors[t]);
    return colors;
}

QStringList ThemeManager::syntax_color_keys()
{
    // Keys come out in table order, from keyword to highlight_text.
    QStringList keys;
    for (const SyntaxRow &row : syntax_table)
        keys << QLatin1String(row.key);
    return keys;
}

QString ThemeManager::syntax_color(const QMap<QString, QString> &colors, const QString &key)
{
    // A key missing from the map falls back to the "default" entry, and to an empty string when
    // that is missing too; for example, an unknown key "operator" in Dark yields #e4e4e7.
    return colors.value(key, colors.value(QStringLiteral("default")));
}

QString ThemeManager::get_editor_style(const QString &theme, const QString &editor_bg, const QString &text_color,
                                       const QString &global_bg)
{
    // For example, Light with no custom editor colour and a global background of #fafafa paints
    // the editor #fafafa, while Dark with the same settings ignores it and uses #09090b.
    const Theme t = theme_of(theme);
    // Only Light lets the window background stand in for the editor's.
    const QString background = custom_or(editor_bg, t == Theme::Light ? custom_or(global_bg, page_bg[t]) : page_bg[t]);
    // This colour also reaches headings h1 to h4, lists, th, the title and the hovered copy
    // button, so a custom text colour changes all of them; h5, h6, blockquote, pre and code keep
    // fixed literal colours in every theme.
    const QString text = custom_or(text_color, text_fg[t]);
    // editor_accent rather than accent_strong colours the links and the blockquote's left bar.
    const QString accent = editor_accent[t];
    // Also the copy button's hover background in the QToolButton rule below.
    const QString code_bg = editor_code_bg[t];
    // One line colour for the pre border, hr, table cell borders and the pressed copy button.
    const QString line = border[t];

    // Rules are joined in this order; th comes after the shared th, td rule, so header cells get a
    // 2px bottom border in place of the 1px one.
    return rule("NoteEditor",
                {{"padding-left", px(0)},
                 {"padding-right", px(0)},
                 {"padding-top", px(0)},
                 {"padding-bottom", px(10)},
                 {"background-color", background},
                 {"color", text},
                 {"selection-background-color", editor_sel_bg[t]},
                 {"selection-color", editor_sel_fg[t]},
                 {"border", QStringLiteral("none")}})
        + rule("h1",
               {{"font-size", px(28)},
                {"color", text},
                {"font-weight", QStringLiteral("600")},
                {"margin-top", px(30)},
                {"margin-bottom", px(15)},
                {"letter-spacing", QStringLiteral("-0.5px")}})
        + rule("h2",
               {{"font-size", px(24)},
                {"color", text},
                {"font-weight", QStringLiteral("600")},
                {"margin-top", px(25)},
                {"margin-bottom", px(12)},
                {"letter-spacing", QStringLiteral("-0.3px")}})
        + rule("h3",
               {{"font-size", px(20)},
                {"color", text},
                {"font-weight", QStringLiteral("600")},
                {"margin-top", px(20)},
                {"margin-bottom", px(10)}})
        + rule("h4",
               {{"font-size", px(18)}, {"color", text}, {"font-weight", QStringLiteral("600")}, {"margin-top", px(18)}})
        + rule("h5",
               {{"font-size", px(16)},
                {"font-weight", QStringLiteral("600")},
                {"font-style", QStringLiteral("italic")},
                {"color", QStringLiteral("#a1a1aa")}})
        + rule("h6",
               {{"font-size", px(14)},
                {"font-weight", QStringLiteral("600")},
                {"font-style", QStringLiteral("italic")},
                {"color", QStringLiteral("#71717a")}})
        + rule("blockquote",
               {{"border-left", QStringLiteral("3px solid ") + accent},
                {"padding-left", px(15)},
                {"color", QStringLiteral("#52525b")},
                {"margin-left", px(5)},
                {"font-style", QStringLiteral("italic")}})
        + rule("ul, ol", {{"margin-left", px(20)}, {"color", text}})
        + rule("li", {{"margin-bottom", px(8)}, {"line-height", QStringLiteral("1.6")}})
        + rule("pre",
               {{"background-color", code_bg},
                {"border", QStringLiteral("1px solid ") + line},
                {"padding", px(15)},
                {"border-radius", px(8)},
                {"color", QStringLiteral("#e4e4e7")},
                {"font-family", code_font},
                {"line-height", QStringLiteral("1.5")}})
        + rule("code",
               {{"background-color", QStringLiteral("#2e2e31")},
                {"padding", QStringLiteral("2px 6px")},
                {"border-radius", px(4)},
                {"font-family", code_font},
                {"color", QStringLiteral("#fb923c")}})
        + rule("a", {{"color", accent}, {"text-decoration", QStringLiteral("none")}})
        + rule("img",
               {{"max-width", QStringLiteral("100%")},
                {"border-radius", px(8)},
                {"margin-top", px(20)},
                {"margin-bottom", px(20)}})
        + rule("hr",
               {{"border", QStringLiteral("none")},
                {"background-color", line},
                {"height", px(1)},
                {"margin-top", px(40)},
                {"margin-bottom", px(40)}})
        + rule("table",
               {{"border-collapse", QStringLiteral("separate")},
                {"border-spacing", QStringLiteral("0")},
                {"width", QStringLiteral("100%")},
                {"margin-top", px(20)},
                {"margin-bottom", px(20)}})
        + rule("th, td",
               {{"border-bottom", QStringLiteral("1px solid ") + line},
                {"padding", px(12)},
                {"text-align", QStringLiteral("left")}})
        + rule("th",
               {{"color", text},
                {"font-weight", QStringLiteral("600")},
                {"border-bottom", QStringLiteral("2px solid ") + line},
                {"background-color", QStringLiteral("transparent")}})
        + title_edit_rule(background, text)
        + rule("QToolButton",
               {{"background-color", QStringLiteral("transparent")},
                {"color", copy_button_fg[t]},
                {"border", QStringLiteral("none")},
                {"border-radius", px(4)},
                {"padding", px(4)},
                {"font-size", px(12)}})
        + rule("QToolButton:hover", {{"background-color", code_bg}, {"color", text}})
        + rule("QToolButton:pressed", {{"background-color", line}});
}

QString ThemeManager::get_title_style(const QString &theme, const QString &global_bg, const QString &text_color)
{
    const Theme t = theme_of(theme);
    // Only Light lets the global background stand in, as in the editor sheet; unlike the title
    // rule inside get_editor_style, this one never reads a custom editor background.
    const QString background = t == Theme::Light ? custom_or(global_bg, page_bg[t]) : page_bg[t];
    return title_edit_rule(background, custom_or(text_color, text_fg[t]));
}

QString ThemeManager::get_sidebar_style(const QString &theme, const QString &sidebar_bg, const QString &text_color)
{
    const Theme t = theme_of(theme);
    const QString text = custom_or(text_color, text_fg[t]);
    // For example, Dracula draws selected rows in #ffffff even with a custom text colour, while
    // Light and AnuPpuccin use the text colour, custom or not.
    const QString selected_text = sidebar_selected_white[int(t)] ? QStringLiteral("#ffffff") : text;
    const QString hover = sidebar_hover[t];
    const QString selected = sidebar_selected[t];

    // A custom sidebar background fills the tree; without one the tree is transparent and whatever
    // lies behind it shows through.
    return rule("QTreeView",
                {{"background-color", custom_or(sidebar_bg, QStringLiteral("transparent"))},
                 {"border", QStringLiteral("none")},
                 {"color", text},
                 {"outline", QStringLiteral("0")},
                 {"selection-background-color", QStringLiteral("transparent")},
                 {"show-decoration-selected", QStringLiteral("0")}})
        + rule("QTreeView::item",
               {{"padding", px(6)},
                {"border-top-right-radius", px(6)},
                {"border-bottom-right-radius", px(6)},
                {"border-top-left-radius", px(0)},
                {"border-bottom-left-radius", px(0)},
                {"margin-left", px(0)},
                {"margin-right", px(4)},
                {"margin-bottom", px(0)}})
        + rule("QTreeView::item:hover", {{"background-color", hover}})
        // The coloured bar on the selected row's left edge is painted by the
        // sidebar's delegate (get_selection_marker_color): as a border here,
        // QTreeView would also draw it at the tree's edge and at every
        // indentation level of the row.
        + rule("QTreeView::item:selected", {{"background-color", selected}, {"color", selected_text}})
        + rule("QTreeView::item:selected:active", {{"background-color", selected}})
        + rule("QTreeView::item:selected:!active", {{"background-color", selected}})
        + rule("QTreeView::branch:hover", {{"background-color", hover}})
        + rule("QTreeView::branch:selected", {{"background-color", selected}})
        + rule("QTreeView::branch:has-children:!has-siblings:closed,\n"
               "QTreeView::branch:closed:has-children:has-siblings",
               {{"border-image", QStringLiteral("none")}, {"image", QStringLiteral("none")}});
}

QString ThemeManager::get_splitter_style(const QString &)
{
    // A transparent handle of zero width and height, the same for every theme.
    return rule("QSplitter::handle",
                {{"background-color", QStringLiteral("transparent")}, {"height", px(0)}, {"width", px(0)}});
}

QString ThemeManager::get_toolbar_style(const QString &theme, const QString &global_bg)
{
    const Theme t = theme_of(theme);
    // A custom global background replaces chrome_bg here, as in the title bar and tab sheets.
    return rule("QToolBar",
                {{"background", custom_or(global_bg, chrome_bg[t])},
                 {"border-bottom", QStringLiteral("1px solid ") + border[t]},
                 {"spacing", px(5)},
                 {"padding", px(5)},
                 {"border", QStringLiteral("none")}})
        + rule("QToolBar::handle", {{"image", QStringLiteral("none")}, {"width", px(0)}})
        + rule("QToolBar::separator", {{"background-color", border[t]}, {"width", px(1)}, {"margin", px(5)}});
}

QString ThemeManager::get_scrollbar_style(const QString &theme)
{
    const Theme t = theme_of(theme);
    const QString handle = scroll_handle[t];
    const QString hover = scroll_handle_hover[t];
    const QString no_margin = QStringLiteral("0px 0px 0px 0px");
    const QString inset = QStringLiteral("2px 2px 2px 2px");
    // Both orientations get 12-pixel bars with a 2-pixel inset on every side of the handle, which
    // leaves an 8-pixel-thick handle at least 30 pixels long; the arrow buttons are collapsed to
    // zero size.
    return rule("QScrollBar:vertical",
                {{"border", QStringLiteral("none")},
                 {"background-color", QStringLiteral("transparent")},
                 {"width", px(12)},
                 {"margin", no_margin}})
        + rule("QScrollBar::handle:vertical",
               {{"background-color", handle}, {"min-height", px(30)}, {"border-radius", px(6)}, {"margin", inset}})
        + rule("QScrollBar::handle:vertical:hover", {{"background-color", hover}})
        + rule("QScrollBar::handle:vertical:disabled", {{"background-color", QStringLiteral("transparent")}})
        + rule("QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical",
               {{"height", px(0)}, {"background", QStringLiteral("none")}})
        + rule("QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical", {{"background", QStringLiteral("none")}})
        + rule("QScrollBar:horizontal",
               {{"border", QStringLiteral("none")},
                {"background-color", QStringLiteral("transparent")},
                {"height", px(12)},
                {"margin", no_margin}})
        + rule("QScrollBar::handle:horizontal",
               {{"background-color", handle}, {"min-width", px(30)}, {"border-radius", px(6)}, {"margin", inset}})
        + rule("QScrollBar::handle:horizontal:hover", {{"background-color", hover}})
        + rule("QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal",
               {{"width", px(0)}, {"background", QStringLiteral("none")}})
        + rule("QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal",
               {{"background", QStringLiteral("none")}});
}

QString ThemeManager::get_search_bar_style(const QString &theme, const QString &, const QString &text_color)
{
    const Theme t = theme_of(theme);
    // The unnamed global background parameter is not read; selected text is drawn in the box's own
    // background colour over accent_strong.
    const QString background = search_bg[t];
    return rule("QLineEdit",
                {{"border", QStringLiteral("1px solid ") + search_border[t]},
                 {"border-radius", px(15)},
                 {"padding", QStringLiteral("5px 10px")},
                 {"background-color", background},
                 {"color", custom_or(text_color, text_fg[t])},
                 {"min-width", px(200)},
                 {"selection-background-color", accent_strong[t]},
                 {"selection-color", background}})
        + rule("QLineEdit:focus", {{"border", QStringLiteral("1px solid ") + accent_strong[t]}});
}

QString ThemeManager::get_title_bar_style(const QString &theme, const QString &global_bg, const QString &text_color)
{
    const Theme t = theme_of(theme);
    const QString text = custom_or(text_color, text_fg[t]);
    // Minimize and maximize use the theme's translucent tints on hover and press, while the close
    // button turns to fixed reds with white text in every theme.
    return rule("CustomTitleBar",
                {{"background-color", custom_or(global_bg, chrome_bg[t])},
                 {"border-bottom", QStringLiteral("1px solid ") + border[t]}})
        + rule("#TitleLabel", {{"color", text}}) + rule("#minimizeButton, #maximizeButton", {{"color", text}})
        + rule("#minimizeButton:hover, #maximizeButton:hover", {{"background", titlebar_hover[t]}})
        + rule("#minimizeButton:pressed, #maximizeButton:pressed", {{"background", titlebar_pressed[t]}})
        + rule("#closeButton", {{"color", text}})
        + rule("#closeButton:hover", {{"background", QStringLiteral("#c42b1c")}, {"color", QStringLiteral("white")}})
        + rule("#closeButton:pressed", {{"background", QStringLiteral("#a52313")}, {"color", QStringLiteral("white")}});
}

QString ThemeManager::get_tab_style(const QString &theme, const QString &global_bg)
{
    const Theme t = theme_of(theme);
    // The pane and the bar take a custom global background when one is set; the tabs themselves
    // always use their table colours.
    const QString background = custom_or(global_bg, chrome_bg[t]);
    return rule("QTabWidget::pane", {{"border", QStringLiteral("none")}, {"background", background}})
        + rule("QTabBar", {{"background", background}})
        + rule("QTabBar::tab",
               {{"background", tab_idle[t]},
                {"color", tab_idle_fg[t]},
                {"border", QStringLiteral("none")},
                {"border-bottom", QStringLiteral("2px solid transparent")},
                {"padding", QStringLiteral("8px 16px")},
                {"margin-right", px(2)},
                {"min-width", px(100)}})
        + rule("QTabBar::tab:hover", {{"background", tab_hovered[t]}})
        + rule("QTabBar::tab:selected",
               {{"background", tab_active[t]},
                {"border-bottom", QStringLiteral("2px solid ") + accent_strong[t]},
                {"color", text_fg[t]}})
        + rule("QTabBar::close-button",
               {{"image", QStringLiteral("none")},
                {"subcontrol-position", QStringLiteral("right")},
                {"subcontrol-origin", QStringLiteral("padding")},
                {"margin", QStringLiteral("0px 4px 0px 8px")},
                {"width", px(14)},
                {"height", px(14)},
                {"border-radius", px(7)},
                {"background", QStringLiteral("transparent")}})
        + rule("QTabBar::close-button:hover", {{"background", QStringLiteral("rgba(239, 68, 68, 0.2)")}})
        + rule("QTabBar::close-button:pressed", {{"background", QStringLiteral("rgba(239, 68, 68, 0.3)")}});
}

QString ThemeManager::get_application_style(const QString &theme, const QString &global_bg)
{
    // One widget-wide sheet made of the scroll bars, tool bar, splitter and tabs, joined in that
    // order; the editor, title, sidebar, search box and title bar sheets are not part of it.
    return get_scrollbar_style(theme) + get_toolbar_style(theme, global_bg) + get_splitter_style(theme)
        + get_tab_style(theme, global_bg);
}
