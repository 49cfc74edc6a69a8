// The look of the interface in one place: palette, type sizes, button and panel shapes and
// where the fixed pieces of the portrait canvas sit. Every screen reads its numbers here.
#pragma once

#include "engine/core/Math.h"

namespace wm::theme {

// ---- palette ----
inline constexpr Color kSkyTop = Color::Hex(0x6EC3F4);
inline constexpr Color kSkyHorizon = Color::Hex(0xDDF2FF);
inline constexpr Color kInk = Color::Hex(0x2B2D42);      // text on light
inline constexpr Color kInkSoft = Color::Hex(0x5C6077);  // secondary text on light
inline constexpr Color kPrimary = Color::Hex(0xFF8A3D);  // main buttons, headers
inline constexpr Color kPrimaryPressed = Color::Hex(0xE96F22);
inline constexpr Color kPrimaryDeep = Color::Hex(0xF2712A);  // bottom of the primary gradient
inline constexpr Color kSecondary = Color::Hex(0x4C6EF5);    // round icon buttons
inline constexpr Color kSecondaryDeep = Color::Hex(0x3B5BDB);
inline constexpr Color kSecondaryPressed = Color::Hex(0x364FC7);
inline constexpr Color kDanger = Color::Hex(0xE5484D);  // close buttons
inline constexpr Color kDangerPressed = Color::Hex(0xC92A2F);
inline constexpr Color kSwitchOn = Color::Hex(0x5FAF4A);
inline constexpr Color kSwitchOnLight = Color::Hex(0x8BD36B);
inline constexpr Color kSwitchOff = Color::Hex(0xAEB4C2);
inline constexpr Color kSwitchOffDeep = Color::Hex(0x969DAE);
inline constexpr Color kRow = Color::Hex(0xEEF2FA);  // rows inside a white panel
inline constexpr Color kGold = Color::Hex(0xFFC83D);
inline constexpr Color kGoldDeep = Color::Hex(0xE8A317);
inline constexpr Color kPanel = Color::Hex(0xFFFFFF);  // opaque: nothing shows through a dialog
inline constexpr Color kPill = Color::Hex(0xFFFFFF, 0.92f);  // labels floating over the world
inline constexpr Color kDim = Color::Hex(0x000000, 0.45f);   // behind dialogs
inline constexpr Color kShadow = Color::Hex(0x1B2440, 0.28f);
inline constexpr Color kTextShadow = Color::Hex(0x1B2440, 0.35f);
inline constexpr Color kBannerStrip = Color::Hex(0x24324A, 0.88f);
// The start fade: the light sky colour, from opaque.
inline constexpr Color kFade = kSkyHorizon;

// Emoji faces.
inline constexpr Color kEmojiFace = Color::Hex(0xFFD43B);
inline constexpr Color kEmojiFaceLight = Color::Hex(0xFFE680);
inline constexpr Color kEmojiOutline = Color::Hex(0xE8A317);
inline constexpr Color kEmojiInk = Color::Hex(0x5B3A1A);    // eyes, brows, mouth lines
inline constexpr Color kEmojiMouth = Color::Hex(0x7A2E1E);  // open mouths
inline constexpr Color kEmojiTongue = Color::Hex(0xFF6F7D);
inline constexpr Color kEmojiTear = Color::Hex(0x7CC8F0);
inline constexpr Color kEmojiGlasses = Color::Hex(0x22252F);
inline constexpr Color kEmojiCheek = Color::Hex(0xFF8FAB, 0.45f);

// ---- canvas (720 x 1280, top-left origin, y down) ----
// Positions are given on the 9:16 canvas; a taller one (up to 720 x 1680) opens room in the
// middle (kit::AtCanvas keeps to the top, AtBottom to the bottom, AtMiddle to the centre).
inline constexpr float kCanvasW = 720.f;
inline constexpr float kCanvasH = 1280.f;
inline constexpr float kMargin = 32.f;
inline constexpr float kBannerH = 112.f;  // a 320 x 50 banner scaled to the width

// ---- type (canvas units) ----
inline constexpr float kTextLogo = 100.f;
inline constexpr float kTextLevel = 64.f;
inline constexpr float kTextTitle = 56.f;
inline constexpr float kTextButton = 44.f;
inline constexpr float kTextBody = 32.f;
inline constexpr float kTextSmall = 24.f;

// ---- shapes ----
inline constexpr float kButtonH = 96.f;  // text pills: radius is half the height
inline constexpr float kIconButton = 120.f;
inline constexpr float kPanelRadius = 32.f;
inline constexpr float kPressedScale = 0.94f;

// ---- home ----
inline constexpr float kHomeTitleY = 282.f;
inline constexpr float kHomeLevelY = 396.f;
inline constexpr float kStartY = 700.f;  // between the title and the ball, off the ring
inline constexpr Vec2 kStartSize{420.f, 120.f};
inline constexpr float kCornerButtonY = kCanvasH - kMargin - kIconButton * 0.5f;

// ---- in play ----
// A row just under the banner: a small level pill (left), "GO!" at the start of the progress
// bar (start -> finish, the ball as a dot), and the count of animals collected (right). The
// middle of the top third stays clear for the way ahead; the camera keeps the track below
// kHudBottom.
inline constexpr float kLevelPillY = kBannerH + 16.f + 32.f;
inline constexpr Vec2 kLevelPillSize{168.f, 60.f};
inline constexpr float kGoLabelW = 56.f;
inline constexpr Vec2 kAnimalCountSize{124.f, 60.f};
inline constexpr float kProgressH = 12.f;
inline constexpr float kProgressDot = 28.f;
inline constexpr float kProgressLeft =
    kMargin + kLevelPillSize.x + 10.f + kGoLabelW + 4.f + kProgressDot * 0.5f;
inline constexpr float kProgressRight = kCanvasW - kMargin - kAnimalCountSize.x - 24.f;
inline constexpr float kHudBottom = kLevelPillY + kLevelPillSize.y * 0.5f;
// The ring, knob and hint carry this dark rim so they read on every track, snow included.
inline constexpr Color kAimOutline = Color::Hex(0x2B3A55, 0.8f);
inline constexpr float kAimOutlineW = 3.f;

// ---- dialogs ----
inline constexpr Vec2 kSettingsPanel{600.f, 600.f};
inline constexpr Vec2 kGameOverPanel{600.f, 700.f};
inline constexpr Vec2 kPlaceholderPanel{600.f, 560.f};
inline constexpr float kDialogCentreY = 680.f;
inline constexpr float kPopSeconds = 0.5f;
inline constexpr float kCloseButton = 96.f;
inline constexpr Vec2 kSwitchRow{520.f, 112.f};
inline constexpr Vec2 kSwitchSize{132.f, 64.f};
inline constexpr float kEmojiSize = 260.f;

// ---- picture resolutions (pixels; drawn at about twice their canvas size) ----
inline constexpr int kIconPixels = 192;
inline constexpr int kEmojiPixels = 512;

}  // namespace wm::theme
