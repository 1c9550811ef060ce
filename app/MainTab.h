#pragma once

// The main tab widget's three fixed tabs, in their order; picture viewer
// tabs follow them and are the only ones that close.
enum class MainTab : int { Gallery = 0, Reading = 1, Search = 2 };

inline constexpr int FixedTabCount = 3;

inline constexpr int tabIndex(MainTab tab)
{
    return static_cast<int>(tab);
}
