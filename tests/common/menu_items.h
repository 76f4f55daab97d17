// The main window's current menu as a user reaches it: an item by its
// caption.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QStringView>

#include "app/menus.h"
#include "app/router.h"
#include "app/tela_inicial.h"

namespace ktx::testing {

// The item of the current menu with this caption, or null.
inline QAction* menuItem(app::TTela_Inicial& w, QStringView caption) {
    for (const auto& row : w.menus().Menu_Item)
        for (const auto& item : row)
            if (item && item->text() == caption) return item;
    return nullptr;
}

// Runs the main window's command for the item of the current menu with this
// caption, as a click on it does; fails the test when there is none.
inline void clickMenuItem(app::TTela_Inicial& w, QStringView caption) {
    QAction* item = menuItem(w, caption);
    if (!item) {
        ADD_FAILURE() << "no menu item " << caption.toString().toStdString();
        return;
    }
    w.router().Main_MainMenuClick(item);
}

}  // namespace ktx::testing
