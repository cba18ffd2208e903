#pragma once
// The five registration card designs (一二年级, 三四年级, 五六年级, 初中/高中, 大学): the
// positions of their data fields on the official card, and the fixed texts and ruling of the
// blank-paper card built around them.

#include "utRptBase.h"

// Builds the layout of a card kind; CardLayout keeps one of each.
TCardLayout BuildCardLayout(TCardKind kind);
