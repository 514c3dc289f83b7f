/*
 * Checks which slots of a GraphicsFunctions table a back end fills, and that the recording back
 * end logs a call under its slot's name. The first two tests run the real installers, which write
 * to shared static tables, and compare the filled slots with fixed index ranges and with each
 * slot's kind. The last test calls a locally filled table through the slot list macro and reads
 * the log back in slot order.
 */
#include "GraphicsTestUtils.h"

#include <Engine/Rendering/GL/GLRenderer.h>
#include <Engine/Rendering/SDL2/SDL2Renderer.h>

#include <set>
#include <tuple>

namespace {

std::set<int> FilledSlots(const GraphicsFunctions& table) {
    std::set<int> filled;
    for (int i = 0; i < GraphicsFunctions::SLOT_COUNT; i++)
        if (table.Slot(i))
            filled.insert(i);
    return filled;
}

// Both ends of a span are included, so {4, 5} gives slots 4 and 5, and {60, 60} gives slot 60
// alone.
std::set<int> Range(std::initializer_list<std::pair<int, int>> spans) {
    std::set<int> slots;
    for (auto span : spans)
        for (int i = span.first; i <= span.second; i++)
            slots.insert(i);
    return slots;
}

TEST(BackEndTable, EachInstallerFillsItsOwnSlots) {
    // The installers overwrite this table, so it is copied here and put back at the end. The
    // checks between are EXPECT, which carry on after a failure, so the restore is still reached.
    GraphicsFunctions saved = Graphics::Internal;

    SDL2Renderer::SetGraphicsFunctions();
    EXPECT_EQ(FilledSlots(Graphics::Internal),
        Range({{0, 2}, {4, 5}, {8, 10}, {12, 14}, {16, 18}, {20, 28}, {30, 47}, {60, 60}}));

    // The software table's own slots, plus vsync (2), a 3D scene's clear
    // (56), a sprite's frame data (61) and depth testing (70), which it
    // hands on to the hardware back end instead of leaving empty.
    SoftwareRenderer::SetGraphicsFunctions();
    EXPECT_EQ(FilledSlots(SoftwareRenderer::BackendFunctions),
        Range({{0, 1}, {2, 2}, {4, 5}, {8, 9}, {12, 14}, {16, 18}, {20, 55}, {56, 56}, {57, 57}, {60, 61},
            {62, 69}, {70, 70}}));

    // 57 slots: all but the reserved ones, the texture palette, the 3D
    // scene bind and the eight stencil slots.
    GLRenderer::SetGraphicsFunctions();
    EXPECT_EQ(FilledSlots(Graphics::Internal), Range({{0, 2}, {4, 5}, {8, 10}, {12, 14}, {16, 54}, {56, 61}, {70, 70}}));
    // 3 + 2 + 3 + 3 + 39 + 6 + 1 slots, span by span.
    EXPECT_EQ(FilledSlots(Graphics::Internal).size(), 57u);

    Graphics::Internal = saved;
}

TEST(BackEndTable, EverySlotTheFrontEndCallsUncheckedIsFilled) {
    GraphicsFunctions saved = Graphics::Internal;
    struct Installer {
        const char* name;
        void (*install)();
        GraphicsFunctions* table;
        bool hardware;
    } installers[] = {
        {"sdl2", SDL2Renderer::SetGraphicsFunctions, &Graphics::Internal, true},
        {"opengl", GLRenderer::SetGraphicsFunctions, &Graphics::Internal, true},
        {"software", SoftwareRenderer::SetGraphicsFunctions, &SoftwareRenderer::BackendFunctions, false},
    };
    for (const Installer& installer : installers) {
        installer.install();
        for (int i = 0; i < GraphicsFunctions::SLOT_COUNT; i++) {
            GraphicsSlotKind kind = GraphicsFunctions::SlotKinds[i];
            if (kind == GFXSLOT_REQUIRED || kind == GFXSLOT_HARDWARE)
                EXPECT_NE(installer.table->Slot(i), nullptr) << installer.name << " " << GraphicsFunctions::SlotNames[i];
            if (kind == GFXSLOT_RESERVED)
                EXPECT_EQ(installer.table->Slot(i), nullptr) << installer.name << " " << GraphicsFunctions::SlotNames[i];
            // Only the software table must leave these empty; a hardware back end may fill them or
            // not.
            if (kind == GFXSLOT_INTERNAL && !installer.hardware)
                EXPECT_EQ(installer.table->Slot(i), nullptr) << installer.name << " " << GraphicsFunctions::SlotNames[i];
        }
    }
    Graphics::Internal = saved;
}

// The parameter types are deduced from the slot's pointer, and A() makes each argument zero, false
// or null, so one template serves every signature.
template <typename R, typename... A>
void CallWithZeroes(R (*slot)(A...)) {
    slot(A()...);
}

TEST(BackEndTable, RecordingBackEndLogsEverySlotByName) {
    GraphicsFunctions table;
    RecordingBackend::Install(&table);
    int slots = 0;
    LogCapture log; // the empty texture is refused with an error
#define CALL_SLOT(index, kind, result, name, params) \
    CallWithZeroes(table.name);                      \
    slots++;
// Expands to nothing, so a reserved entry is neither called nor counted.
#define SKIP_RESERVED(index)
    ZAVEL_GRAPHICS_FUNCTIONS(CALL_SLOT, SKIP_RESERVED)
#undef CALL_SLOT
#undef SKIP_RESERVED
    ASSERT_EQ(slots, 67);
    ASSERT_EQ(RecordingBackend::Calls.size(), 67u);
    EXPECT_EQ(RecordingBackend::Calls[0], "Init()");
    EXPECT_EQ(RecordingBackend::Calls[4], "CreateTexture(0, 0, 0, 0)");
    EXPECT_EQ(RecordingBackend::Calls[6], "UpdateTexture(null, null, null, 0)");
    EXPECT_EQ(RecordingBackend::Calls[66], "SetDepthTesting(false)");
    // The log has no entry for a reserved slot, so call falls behind i by one at each of them.
    for (int i = 0, call = 0; i < GraphicsFunctions::SLOT_COUNT; i++) {
        if (GraphicsFunctions::SlotKinds[i] == GFXSLOT_RESERVED)
            continue;
        std::string name = GraphicsFunctions::SlotNames[i];
        // The bracket is compared too, so a longer name that merely starts with this one does not
        // match.
        EXPECT_EQ(RecordingBackend::Calls[call++].compare(0, name.size() + 1, name + "("), 0) << name;
    }
    RecordingBackend::Install();
    ResetGraphicsSettings();
}

} // namespace
