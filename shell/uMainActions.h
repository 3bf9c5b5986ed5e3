/*
 * Declares the command table: each row's name, caption and shortcut text.
 */
#pragma once
#include <vector>

struct MainActionInfo {
    const char* Name;
    const char* Caption;
    const char* Shortcut;
};

const std::vector<MainActionInfo>& MainActionTable();
