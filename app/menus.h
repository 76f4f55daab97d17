// The main window's menus, built at run time from one caption table.
//
// Three layouts share the table: the disconnected menu (`Main_MainMenu`), the
// connected menu (`Conect_MainMenu`) and the editor menu (`EdPrg_MainMenu`).
// Building a layout replaces the menu bar and all its items; the slots of
// `Menu_Item` and `Menu_GoTo_Item` then refer to the new items only (the
// slots a layout does not use are empty). The items of the two main layouts
// call the main click handler (the router); those of the editor menu call
// the editor handler.
#pragma once

#include <QAction>
#include <QPointer>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

class QMainWindow;
class QMenuBar;

namespace ktx::app {

class Menus {
public:
    // Top-level menus a layout may have.
    static constexpr int kTops = 7;
    // Items a top-level menu may have.
    static constexpr int kItems = 10;
    // Items of the "&Ir Para ..." submenu.
    static constexpr int kGoTo = 3;

    // Which layout is attached.
    enum class Layout { None, Main, Conect, EdPrg };

    // Handler of a click on a menu item.
    using ClickHandler = std::function<void(QAction*)>;

    // Menus for `window`, which gets each new menu bar.
    explicit Menus(QMainWindow& window);

    // The handler of the disconnected and connected menus' items.
    void setMainHandler(ClickHandler h) { mainHandler_ = std::move(h); }
    // The handler of the editor menu's items.
    void setEditorHandler(ClickHandler h) { editorHandler_ = std::move(h); }

    // ---- The caption table ----
    std::array<QString, kTops> Menu_Top_Caption;                  // top-level captions
    std::array<uint8_t, kTops> Menu_Count{};                      // items of menu i, minus one
    std::array<std::array<QString, kItems>, kTops> Menu_Caption;  // "-" makes a separator
    std::array<QString, kGoTo> Menu_GoTo_Caption;                 // the "&Ir Para ..." submenu

    // ---- The current menu ----
    QPointer<QMenuBar> Menu_Bar;                                         // attached to the window
    std::array<QPointer<QAction>, kTops> Menu_Top;                       // top-level items
    std::array<std::array<QPointer<QAction>, kItems>, kTops> Menu_Item;  // [menu][item]
    std::array<QPointer<QAction>, kGoTo> Menu_GoTo_Item;                 // submenu items

    // ---- Building ----
    // Builds the disconnected menu.
    void Main_MainMenu();
    // Builds the connected menu.
    void Conect_MainMenu();
    // Builds the editor menu.
    void EdPrg_MainMenu();

    // ---- Marks on the current menu ----
    // The connected marker: in the connected menu, the check mark on
    // "&Conectar" [2][0], with "&Desconectar", "Carre&gar..." and
    // "Sal&var..." enabled.
    void setConnectedMarker();
    // True when the connected menu is attached and carries the connected marker.
    bool hasConnectedMarker() const;
    // Keyboard mode: in the disconnected menu, "Carre&gar..." and "Sal&var..."
    // enabled ("&Desconectar" stays disabled).
    void enableLoadAndSave();

    // The layout attached now.
    Layout layout() const { return layout_; }
    // Number of top-level menus of the attached layout.
    int topCount() const { return topCount_; }

private:
    struct ItemDesign;
    struct MenuDesign;

    void build(Layout layout, const MenuDesign* menus, int count);
    void clearSlots();

    QMainWindow& window_;
    ClickHandler mainHandler_;
    ClickHandler editorHandler_;
    Layout layout_ = Layout::None;
    int topCount_ = 0;
};

}  // namespace ktx::app
