#include "actions/KeyTable.h"

#include <array>

namespace Tr {

namespace {

using Table = std::array<KeyTableEntry, kKeyTableSize>;

Table makeTable() {
    Table table{};
    for (int code = 0; code < kKeyTableSize; ++code)
        table[code] = {static_cast<uint16_t>(code), 0, false, ""};
    table[3] = {3, 0, false, "Cancel"};
    table[8] = {8, 14, false, "Backspace"};
    table[9] = {9, 15, false, "Tab"};
    table[12] = {12, 0, false, "clear"};
    table[13] = {13, 28, false, "Return"};
    table[16] = {16, 42, false, "Shift"};
    table[17] = {17, 29, false, "Ctrl"};
    table[18] = {18, 56, false, "Alt"};
    table[19] = {19, 69, false, "Pause"};
    table[20] = {20, 58, false, "Caps Lock"};
    table[21] = {21, 0, false, "Kana"};
    table[23] = {23, 0, false, "Junja"};
    table[24] = {24, 0, false, "Final"};
    table[25] = {25, 0, false, "Kanji"};
    table[27] = {27, 1, false, "Esc"};
    table[28] = {28, 0, false, "Convert"};
    table[29] = {29, 0, false, "Non Convert"};
    table[30] = {30, 0, false, "Accept"};
    table[31] = {31, 0, false, "Mode Change"};
    table[32] = {32, 57, false, "Space"};
    table[33] = {33, 73, true, "Page Up"};
    table[34] = {34, 81, true, "Page Down"};
    table[35] = {35, 79, true, "End"};
    table[36] = {36, 71, true, "Home"};
    table[37] = {37, 75, true, "Left"};
    table[38] = {38, 72, true, "Up"};
    table[39] = {39, 77, true, "Right"};
    table[40] = {40, 80, true, "Down"};
    table[41] = {41, 0, false, "Select"};
    table[42] = {42, 0, false, "Print"};
    table[43] = {43, 0, false, "Execute"};
    table[44] = {44, 55, true, "Snapshot"};
    table[45] = {45, 82, true, "Insert"};
    table[46] = {46, 83, true, "Delete"};
    table[47] = {47, 0, false, "Help"};
    table[48] = {48, 11, false, "0"};
    table[49] = {49, 2, false, "1"};
    table[50] = {50, 3, false, "2"};
    table[51] = {51, 4, false, "3"};
    table[52] = {52, 5, false, "4"};
    table[53] = {53, 6, false, "5"};
    table[54] = {54, 7, false, "6"};
    table[55] = {55, 8, false, "7"};
    table[56] = {56, 9, false, "8"};
    table[57] = {57, 10, false, "9"};
    table[65] = {65, 30, false, "A"};
    table[66] = {66, 48, false, "B"};
    table[67] = {67, 46, false, "C"};
    table[68] = {68, 32, false, "D"};
    table[69] = {69, 18, false, "E"};
    table[70] = {70, 33, false, "F"};
    table[71] = {71, 34, false, "G"};
    table[72] = {72, 35, false, "H"};
    table[73] = {73, 23, false, "I"};
    table[74] = {74, 36, false, "J"};
    table[75] = {75, 37, false, "K"};
    table[76] = {76, 38, false, "L"};
    table[77] = {77, 50, false, "M"};
    table[78] = {78, 49, false, "N"};
    table[79] = {79, 24, false, "O"};
    table[80] = {80, 25, false, "P"};
    table[81] = {81, 16, false, "Q"};
    table[82] = {82, 19, false, "R"};
    table[83] = {83, 31, false, "S"};
    table[84] = {84, 20, false, "T"};
    table[85] = {85, 22, false, "U"};
    table[86] = {86, 47, false, "V"};
    table[87] = {87, 17, false, "W"};
    table[88] = {88, 45, false, "X"};
    table[89] = {89, 21, false, "Y"};
    table[90] = {90, 44, false, "Z"};
    table[91] = {91, 91, true, "Windows"};
    table[92] = {92, 92, true, "Right Windows"};
    table[93] = {93, 93, true, "Apps"};
    table[94] = {94, 94, true, "Power"};
    table[95] = {95, 95, true, "Sleep"};
    table[96] = {96, 82, false, "Num 0"};
    table[97] = {97, 79, false, "Num 1"};
    table[98] = {98, 80, false, "Num 2"};
    table[99] = {99, 81, false, "Num 3"};
    table[100] = {100, 75, false, "Num 4"};
    table[101] = {101, 76, false, "Num 5"};
    table[102] = {102, 77, false, "Num 6"};
    table[103] = {103, 71, false, "Num 7"};
    table[104] = {104, 72, false, "Num 8"};
    table[105] = {105, 73, false, "Num 9"};
    table[106] = {106, 55, false, "Num *"};
    table[107] = {107, 78, false, "Num +"};
    table[108] = {108, 0, false, "Separator"};
    table[109] = {109, 74, false, "Num -"};
    table[110] = {110, 83, false, "Num ."};
    table[111] = {111, 53, true, "Num /"};
    table[112] = {112, 59, false, "F1"};
    table[113] = {113, 60, false, "F2"};
    table[114] = {114, 61, false, "F3"};
    table[115] = {115, 62, false, "F4"};
    table[116] = {116, 63, false, "F5"};
    table[117] = {117, 64, false, "F6"};
    table[118] = {118, 65, false, "F7"};
    table[119] = {119, 66, false, "F8"};
    table[120] = {120, 67, false, "F9"};
    table[121] = {121, 68, false, "F10"};
    table[122] = {122, 87, false, "F11"};
    table[123] = {123, 88, false, "F12"};
    table[124] = {124, 124, false, "F13"};
    table[125] = {125, 125, false, "F14"};
    table[126] = {126, 126, false, "F15"};
    table[127] = {127, 127, false, "F16"};
    table[128] = {128, 128, false, "F17"};
    table[129] = {129, 129, false, "F18"};
    table[130] = {130, 130, false, "F19"};
    table[131] = {131, 131, false, "F20"};
    table[132] = {132, 132, false, "F21"};
    table[133] = {133, 133, false, "F22"};
    table[134] = {134, 134, false, "F23"};
    table[135] = {135, 135, false, "F24"};
    table[144] = {144, 69, true, "Num Lock"};
    table[145] = {145, 70, false, "Scroll Lock"};
    table[146] = {146, 0, false, "Num ="};
    table[147] = {147, 0, false, "Fn"};
    table[160] = {160, 42, false, "Left Shift"};
    table[161] = {161, 54, false, "Right Shift"};
    table[162] = {162, 29, false, "Left Ctrl"};
    table[163] = {163, 29, true, "Right Ctrl"};
    table[164] = {164, 56, false, "Left Alt"};
    table[165] = {165, 56, true, "Right Alt"};
    table[166] = {166, 106, true, "Browser Back"};
    table[167] = {167, 105, true, "Browser Forward"};
    table[168] = {168, 103, true, "Browser Refresh"};
    table[169] = {169, 104, true, "Browser Stop"};
    table[170] = {170, 101, true, "Search"};
    table[171] = {171, 102, true, "Browser Favorites"};
    table[172] = {172, 50, true, "Browser Home"};
    table[173] = {173, 32, true, "Mute"};
    table[174] = {174, 46, true, "Volume -"};
    table[175] = {175, 48, true, "Volume +"};
    table[176] = {176, 25, true, "Next Track"};
    table[177] = {177, 16, true, "Prev Track"};
    table[178] = {178, 36, true, "Stop"};
    table[179] = {179, 34, true, "Play/Pause"};
    table[180] = {180, 108, true, "Start Mail"};
    table[181] = {181, 109, true, "Start Media"};
    table[182] = {182, 107, true, "Start App 1"};
    table[183] = {183, 33, true, "Start App 2"};
    table[186] = {186, 39, false, ";"};
    table[187] = {187, 13, false, "="};
    table[188] = {188, 51, false, ","};
    table[189] = {189, 12, false, "-"};
    table[190] = {190, 52, false, "."};
    table[191] = {191, 53, false, "/"};
    table[192] = {192, 41, false, "`"};
    table[219] = {219, 26, false, "["};
    table[220] = {220, 43, false, "\\"};
    table[221] = {221, 27, false, "]"};
    table[222] = {222, 40, false, "'"};
    table[225] = {225, 0, false, "AX"};
    table[226] = {226, 86, false, "<"};
    table[246] = {246, 0, false, "Attn"};
    table[247] = {247, 0, false, "CrSel"};
    table[248] = {248, 0, false, "ExSel"};
    table[249] = {249, 93, false, "Erase EOF"};
    table[250] = {250, 0, false, "Play"};
    table[251] = {251, 0, false, "Zoom"};
    table[253] = {253, 0, false, "PA1"};
    table[254] = {254, 0, false, "Clear"};
    table[256] = {256, 28, true, "Num Enter"};
    return table;
}

const Table& table() {
    static const Table keys = makeTable();
    return keys;
}

// Every bit of one modifier, and its generic bit.
struct ModifierFamily {
    uint32_t all;
    uint32_t generic;
};

constexpr ModifierFamily kFamilies[] = {
    {kModShift | kModRightShift | kModLeftShift, kModShift},
    {kModCtrl | kModRightCtrl | kModLeftCtrl, kModCtrl},
    {kModAlt | kModRightAlt | kModLeftAlt, kModAlt},
    {kModWindows | kModRightWindows | kModLeftWindows, kModWindows},
};

uint32_t fold(uint32_t mask, const ModifierFamily& family) {
    return (mask & ~family.all) | ((mask & family.all) != 0 ? family.generic : 0);
}

} // namespace

const KeyTableEntry& keyTableEntry(int virtualKey) {
    if (virtualKey < 0 || virtualKey >= kKeyTableSize)
        return table()[0];
    return table()[virtualKey];
}

const KeyTableEntry* keyTableEntryByScan(int scanCode, bool extended) {
    if (scanCode <= 0)
        return nullptr;
    for (const KeyTableEntry& entry : table()) {
        if (entry.scanCode == scanCode && entry.extended == extended)
            return &entry;
    }
    return nullptr;
}

uint32_t modifierBit(int virtualKey) {
    switch (virtualKey) {
    case 16:
        return kModShift;
    case 17:
        return kModCtrl;
    case 18:
        return kModAlt;
    case 91:
        return kModWindows;
    case 147:
        return kModFn;
    case 161:
        return kModRightShift;
    case 163:
        return kModRightCtrl;
    case 165:
        return kModRightAlt;
    case 92:
        return kModRightWindows;
    case 160:
        return kModLeftShift;
    case 162:
        return kModLeftCtrl;
    case 164:
        return kModLeftAlt;
    default:
        return 0;
    }
}

bool modifierMasksEqual(uint32_t first, uint32_t second) {
    for (const ModifierFamily& family : kFamilies) {
        if (((first | second) & family.generic) == 0)
            continue;
        first = fold(first, family);
        second = fold(second, family);
    }
    return first == second;
}

} // namespace Tr
