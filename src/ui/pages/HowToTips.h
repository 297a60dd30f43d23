#pragma once

#include "ui/BilingualText.h"

namespace zelmora {

// Tooltips that tell how to work a control whose use its look does not show:
// lists that move stations only by dragging, edits that pick a file or a
// folder only by a double click, and the quick-broadcast buttons whose
// storing and clearing live in their right-click menu.
struct HowToTips {
    static constexpr BilingualText kDragStations{"Drag stations to the other list to move them.",
                                                 "將廣播點拖曳到另一個清單即可移動"};
    static constexpr BilingualText kPickSoundFile{"Double-click to choose a sound file.", "按兩下以選擇音檔"};
    static constexpr BilingualText kPickSaveFile{"Double-click to choose where to save.", "按兩下以選擇儲存位置"};
    static constexpr BilingualText kPickFolder{"Double-click to choose a folder.", "按兩下以選擇資料夾"};
    static constexpr BilingualText kQuickSlot{"Click to broadcast. Right-click to rename, save or clear the stations.",
                                              "按一下即廣播；按右鍵可變更名稱、記憶或清除廣播對象"};
};

} // namespace zelmora
