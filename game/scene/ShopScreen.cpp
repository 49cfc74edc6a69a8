// The shop screen's content, top to bottom: the showcase with its pedestal, back and arrow
// buttons; the BALLS / ANIMALS tabs; and the four skin groups, each with its REGULAR /
// PREMIUM switch, its pages of 2 x 3 cells, page dots, random-unlock button and all-open
// marker. The cells, dots and showcase display objects are made from the skin templates
// the first time the shop is shown (the templates join the scene after the screens).
// Object names are what `tap NAME` and the driver's `state` use.
#include <fmt/format.h>

#include <array>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/Ui.h"
#include "game/gameplay/GameManager.h"
#include "game/scene/RewardKit.h"
#include "game/scene/SceneParts.h"
#include "game/shop/ScrollSnap.h"
#include "game/shop/ShopItemType.h"
#include "game/shop/ShopPanelManager.h"
#include "game/shop/SkinPreview.h"
#include "game/ui/Icons.h"
#include "game/ui/Theme.h"
#include "game/ui/UiKit.h"

namespace wm {

namespace {

using kit::AtCanvas;
using kit::AtCentre;

GameObject& Child(Scene& scene, GameObject& parent, std::string name) {
    return scene.CreateGameObject<RectTransform>(std::move(name), &parent.transform());
}

// ---- layout (top-left canvas units) ----
constexpr float kW = theme::kCanvasW;
constexpr Vec2 kStage{656.f, 468.f};
// The Y values here are centres: AtCanvas gets x = kW / 2 for a centred item. The stage spans 372
// ± 234, so 138 to 606, and the tabs, 660 ± 44, start at 616. When moving one row, check its
// neighbours the same way.
constexpr float kStageY = 372.f;
constexpr Vec2 kShowView{290.f, 290.f};
constexpr float kShowY = 392.f;
constexpr float kShowSpin = 35.f;  // degrees per second
constexpr float kPedestalY = 528.f;
constexpr float kArrowButton = 96.f;
constexpr float kTabsY = 660.f;
constexpr Vec2 kTab{310.f, 88.f};
constexpr float kSwitchY = 742.f;
constexpr Vec2 kSwitch{210.f, 60.f};
constexpr float kPagesY = 935.f;
// Two rows of cells need 6 + 152 + 22 + 152 = 332 units with the grid's top padding, so the 334
// height leaves 2 to spare. A taller cell or gap needs a taller page.
constexpr Vec2 kPage{kW, 334.f};
constexpr Vec2 kCell{204.f, 152.f};
constexpr Vec2 kCellGap{18.f, 22.f};
constexpr float kDotsY = 1122.f;
constexpr float kDot = 20.f;
constexpr float kDotGap = 14.f;
constexpr float kRandomY = 1200.f;
constexpr Vec2 kRandom{460.f, 92.f};

constexpr Color kPremiumCard = Color::Hex(0xFFF6DC);
constexpr Color kLockShade = Color::Hex(0x1B2440, 0.22f);
constexpr Color kInUse = theme::kSwitchOn;
constexpr Color kTabIdle = Color::Hex(0xE3E8F4);

// The order is a contract: index 0 to 3 is the number the tabs and switches pass to
// SelectItemType, and BuildShopScreen picks the manager's field for a group by the same index.
constexpr std::array<Shop_Item_Type, 4> kTypes{
    Shop_Item_Type::Reguler_Ball, Shop_Item_Type::Primimum_Ball, Shop_Item_Type::Reguler_Animal,
    Shop_Item_Type::Priminum_Animal};

bool IsPremium(Shop_Item_Type t) {
    return t == Shop_Item_Type::Primimum_Ball || t == Shop_Item_Type::Priminum_Animal;
}

// What the lazy part of one group needs.
struct GroupSlots {
    // Selects the skin list to read and goes into the cell and showcase names, which keeps them
    // distinct between groups.
    Shop_Item_Type type = Shop_Item_Type::Reguler_Ball;
    Ref<ShopItemType> group;
    Ref<RectTransform> content;  // the scroll view's content: one page per child
    Ref<GameObject> dots;
    // The backing behind the dots, a sibling of the row rather than its parent; Build makes it 36
    // units wider than the row.
    Ref<GameObject> dotsStrip;
};

// One cell: card, skin picture, lock, in-use tick and (premium) the video-count bar.
ShopItems& BuildCell(Scene& scene, GameObject& page, Shop_Item_Type type, int n,
                     const GameObject* tmpl) {
    // n is the skin's index in the whole group, not its place on the page. Names therefore stay
    // unique across pages, and ItemNumber matches the index in the skin list and in the group's
    // own lists.
    auto& go = Child(scene, page, fmt::format("Cell_{}_{}", Name(type), n));
    bool premium = IsPremium(type);
    // The final true lets the card take presses, as it does for the page view and the backdrop.
    // The card is also the button's target graphic.
    Image& card = kit::Shape(go, premium ? kPremiumCard : Color::white(), 26.f, true);
    kit::DropShadow(card, 5.f, 14.f);
    card.outlineWidth = premium ? 4.f : 2.f;
    card.outlineColor = premium ? theme::kGold : Color::Hex(0xDCE3F0);
    auto& button = go.AddComponent<Button>();
    button.pressedScale = theme::kPressedScale;
    button.targetGraphic = &card;
    auto& cell = go.AddComponent<ShopItems>();
    cell.ItemNumber = n;
    cell.Item_Type = type;
    kit::Bind(button, cell, &ShopItems::SelectButtonClick);

    // The premium picture sits 8 units higher to give the count bar room below it. The closing 0
    // is the spin in degrees per second, so cell pictures stand still while those in the showcase
    // turn.
    auto& pic = rewards::SkinPicture(scene, go, "Picture", {0, premium ? -10.f : -2.f}, {124, 124},
                                     tmpl, 0);
    cell._BallImage = &pic.gameObject();

    auto& lock = kit::Node(scene, go, "Lock");
    kit::Shape(lock, kLockShade, 26.f);
    auto& lockBadge = Child(scene, lock, "Badge");
    // Offsets run from the cell's centre with y downward: -102 + 26 = -76 and -76 + 26 = -50. A
    // badge 46 wide therefore ends 3 units inside the top and left edges.
    AtCentre(lockBadge, {-kCell.x * 0.5f + 26, -kCell.y * 0.5f + 26}, {46, 46});
    Image& lockDisc = kit::Shape(lockBadge, theme::kInk.withAlpha(0.85f), 23.f);
    lockDisc.outlineWidth = 2.f;
    lockDisc.outlineColor = Color::white().withAlpha(0.8f);
    rewards::IconAt(scene, lockBadge, "Icon", ShopIconSprite(ShopIcon::Lock), {0, -1}, 30);
    cell._LockImage = &lock;

    auto& inUse = Child(scene, go, "InUse");
    AtCentre(inUse, {kCell.x * 0.5f - 24, -kCell.y * 0.5f + 24}, {50, 50});
    Image& tick = kit::Shape(inUse, kInUse, 25.f, false, theme::kSwitchOnLight);
    tick.outlineWidth = 3.f;
    tick.outlineColor = Color::white();
    rewards::IconAt(scene, inUse, "Icon", ShopIconSprite(ShopIcon::Tick), {0, 1}, 34);
    cell._SelectImage = &inUse;

    // Regular cells skip this block, so their WatchVedioCount and _BottomImage stay unset; code
    // that handles both ranges has to allow for that.
    if (premium) {
        auto& bottom = Child(scene, go, "Bottom");
        AtCentre(bottom, {0, kCell.y * 0.5f - 24}, {kCell.x - 24, 34});
        kit::Shape(bottom, theme::kInk.withAlpha(0.82f), 17.f);
        rewards::VideoBadge(scene, bottom, {-54, 0}, 26);
        auto& count = Child(scene, bottom, "WatchVedioCount");
        AtCentre(count, {18, 0}, {110, 28});
        cell.WatchVedioCount =
            &kit::Label(count, ShopItems::VideoCountText(0), {.size = theme::kTextSmall});
        cell._BottomImage = &bottom;
    }
    return cell;
}

// Makes the per-skin parts from the templates the first time the shop is shown: pages of
// cells, a dot per page and a showcase display object per skin.
class ShopCatalogue : public Behaviour {
  public:
    // Filled by BuildShopScreen in kTypes order and read once in Awake. These are Refs to objects
    // already in the scene, so the catalogue adds to them but doesn't create them.
    std::array<GroupSlots, 4> groups;
    Ref<GameObject> showcase;

    // The skin lists must be filled before this runs. A list that is still empty gives 0 pages and
    // 0 cells, and nothing here comes back later to fill the group.
    void Awake() override {
        GameManager* gm = rewards::FindGameManager();
        Scene& scene = *gameObject().scene();
        ConstructionScope scope;
        for (GroupSlots& slots : groups) Build(scene, gm, slots);
    }

  private:
    // Works in two passes: first the pages with their dots, then one cell and one showcase object
    // per skin. The second pass finds its page by index, so every page has to exist before it
    // starts.
    void Build(Scene& scene, GameManager* gm, GroupSlots& slots) {
        ShopItemType* group = slots.group.Get();
        RectTransform* content = slots.content.Get();
        GameObject* dots = slots.dots.Get();
        GameObject* stage = showcase.Get();
        // Returning here gives up this group only; the loop in Awake goes on with the next one.
        if (!group || !content || !dots || !stage) {
            Debug::LogError("shop: a group is missing its parts; its skins are not shown");
            return;
        }
        const auto& list = rewards::SkinList(gm, slots.type);
        int count = static_cast<int>(list.size());
        // Division rounded up. With six cells a page, 16 skins give (16 + 5) / 6 = 3 pages, 12
        // give 17 / 6 = 2, and an empty list gives 5 / 6 = 0.
        int pages = (count + ShopItemType::kCellsPerPage - 1) / ShopItemType::kCellsPerPage;
        // Both lists are filled in step in the skin loop, so entry n of each belongs to skin n.
        // Starting from empty keeps that true.
        group->ShopItemList.clear();
        group->ItemObject.clear();

        std::vector<GameObject*> pageObjects;
        for (int p = 0; p < pages; ++p) {
            auto& page = Child(scene, content->gameObject(), fmt::format("Page {}", p));
            page.AddComponent<LayoutElement>();
            auto& grid = page.AddComponent<GridLayoutGroup>();
            grid.cellSize = kCell;
            grid.spacing = kCellGap;
            grid.constraint = GridLayoutGroup::Constraint::FixedColumnCount;
            grid.constraintCount = 3;
            // Three columns take 3 x 204 + 2 x 18 = 648 units, centred across the page. A last
            // page with few skins fills from the top row instead of floating in the middle.
            grid.childAlignment = TextAnchor::UpperCenter;
            grid.padding = {.left = 0, .right = 0, .top = 6, .bottom = 0};
            pageObjects.push_back(&page);

            auto& dot = Child(scene, *dots, fmt::format("Dot {}", p));
            // Only the size matters here; the row's HorizontalLayoutGroup sets the position. Dots
            // are added in page order, so child p of the row stands for page p.
            AtCentre(dot, {0, 0}, {kDot, kDot});
            Image& img = kit::Picture(dot, DotSprite());
            img.color = ShopItemType::kDotOff;
        }
        // Three pages give 3 x 20 + 2 x 14 + 36 = 124 for the strip and 88 for the row of dots.
        // Without the max, zero pages would count a gap of -14.
        float stripW = pages * kDot + std::max(0, pages - 1) * kDotGap + 36;
        AsRect(*slots.dotsStrip)->SetSizeWithCurrentAnchors(0, stripW);
        AsRect(*dots)->SetSizeWithCurrentAnchors(0, stripW - 36);

        for (int n = 0; n < count; ++n) {
            GameObject* tmpl = list[static_cast<size_t>(n)].Get();
            // Skin 7 goes to page 7 / 6 = 1. Because the page count was rounded up from the same
            // list, this index is in range for every n.
            auto& page = *pageObjects[static_cast<size_t>(n / ShopItemType::kCellsPerPage)];
            group->ShopItemList.emplace_back(&BuildCell(scene, page, slots.type, n, tmpl));

            // A second picture of the same template, larger and turning. It hangs under the
            // showcase, not the group's Main, so hiding Main leaves it untouched.
            auto& show =
                rewards::SkinPicture(scene, *stage, fmt::format("Show_{}_{}", Name(slots.type), n),
                                     {0, 0}, kShowView, tmpl, kShowSpin);
            GameObject& go = show.gameObject();
            auto& label = Child(scene, go, "Name");
            // 528 - 392 + 10 = 146 below the showcase's centre, which puts the name over the
            // pedestal. As a child of the display object it slides along with its skin.
            AtCentre(label, {0, kPedestalY - kShowY + 10}, {360, 50});
            kit::Label(label, rewards::SkinName(slots.type, n, tmpl),
                       {.size = theme::kTextBody, .shadow = true});
            // Waits off to the side until the showcase slides it in.
            go.transform().SetLocalPosition({ShopPanelManager::kSlideDistance, 0, 0});
            group->ItemObject.emplace_back(&go);
        }
    }
};

// A tab: icon and name on a pill, with the "not selected" marker drawn over it.
Button& Tab(Scene& scene, GameObject& parent, const char* name, const char* text, ShopIcon icon,
            float x, Ref<GameObject>& notSelected) {
    Sprite pic = ShopIconSprite(icon);
    auto& b = kit::PillButton(scene, parent, name, text, kTab, kit::PrimaryLook(),
                              theme::kTextButton - 6, &pic);
    AtCanvas(b.gameObject(), {x, kTabsY}, kTab);
    // The idle look is a full copy of the tab, icon and text included, laid over the coloured
    // pill. Showing or hiding this one object is enough to switch the tab's look, but a change to
    // the pill's text or icon has to be made here too.
    auto& marker = kit::Node(scene, b.gameObject(), "NotSelect");
    kit::Shape(marker, kTabIdle, kTab.y * 0.5f);
    auto& label = Child(scene, marker, "Label");
    AtCentre(label, {20, 0}, {kTab.x - 110, kTab.y * 0.7f});
    kit::Label(label, text, {.size = theme::kTextButton - 6, .color = theme::kInkSoft});
    // The icon's centre is at -155 + 52 = -103, so its right edge is at -80, just where the
    // 200-wide label centred on 20 begins. Widening either makes them overlap.
    auto& ic = rewards::IconAt(scene, marker, "Icon", pic, {-kTab.x * 0.5f + 52, 0}, 46);
    ic.color = theme::kInkSoft;
    rewards::ClickSound(b);
    // Writes straight into the manager's field that the caller passed in, so the manager can
    // toggle the marker.
    notSelected = &marker;
    return b;
}

// The REGULAR / PREMIUM switch of a group, with its own side drawn as chosen.
void RangeSwitch(Scene& scene, GameObject& main, ShopPanelManager& shop, bool balls, bool premium) {
    auto& back = Child(scene, main, "RangeSwitch");
    // The strip is 432 wide. The buttons are centred at -106 and 106 and are 210 wide, which
    // leaves 2 units between them and 5 at each end.
    AtCanvas(back, {kW * 0.5f, kSwitchY}, {kSwitch.x * 2 + 12, kSwitch.y + 12});
    kit::Shape(back, kTabIdle, (kSwitch.y + 12) * 0.5f, true);
    for (int side = 0; side < 2; ++side) {
        // In a premium group side 1 is chosen, in a regular group side 0. This look is fixed at
        // build time: a press brings up another group with its own switch instead of repainting
        // this one.
        bool chosen = (side == 1) == premium;
        const char* name = side ? "PremiumButton" : "RegularButton";
        const char* text = side ? "PREMIUM" : "REGULAR";
        auto look = chosen ? kit::SecondaryLook()
                           : kit::ButtonLook{kTabIdle, Color::clear(), Color::Hex(0xD3DAEA)};
        // The pill gets no text of its own; the label added below carries it, so that its colour
        // can follow the chosen side.
        auto& b = kit::PillButton(scene, back, name, "", kSwitch, look, theme::kTextSmall);
        AtCentre(b.gameObject(), {(side ? 1.f : -1.f) * (kSwitch.x * 0.5f + 1), 0}, kSwitch);
        if (!chosen) {
            if (auto* img = b.gameObject().GetComponent<Image>()) img->shadow = {};
        }
        auto& label = Child(scene, b.gameObject(), "Text");
        AtCentre(label, {0, 0}, {kSwitch.x - 30, kSwitch.y - 16});
        kit::Label(
            label, text,
            {.size = theme::kTextSmall + 2, .color = chosen ? Color::white() : theme::kInkSoft});
        // Gives the index used by kTypes: regular balls 0, premium balls 1, regular animals 2,
        // premium animals 3.
        int t = (balls ? 0 : 2) + side;
        rewards::ClickSound(b);
        Ref<ShopPanelManager> ref(&shop);
        // The handler keeps a Ref and looks it up at press time, so a press after the manager has
        // gone does nothing.
        kit::Bind(b, [ref, t] {
            if (ShopPanelManager* s = ref.Get()) s->SelectItemType(t);
        });
    }
}

// One group: its object carries the group behaviour; its main object everything shown.
GroupSlots BuildGroup(Scene& scene, GameObject& panel, ShopPanelManager& shop,
                      Shop_Item_Type type) {
    GroupSlots slots;
    slots.type = type;
    auto& holder = kit::Node(scene, panel, fmt::format("Group_{}", Name(type)));
    auto& group = holder.AddComponent<ShopItemType>();
    slots.group = &group;
    // Everything visible sits under Main, apart from the holder that carries ShopItemType. Hiding
    // Main hides the group while its behaviour stays active.
    auto& main = kit::Node(scene, holder, "Main");
    group._MainObject = &main;
    bool balls = IsBallRange(type);
    RangeSwitch(scene, main, shop, balls, IsPremium(type));

    // Pages: the scroll view moves the content, the scroller snaps it to a page.
    auto& view = Child(scene, main, "Pages");
    AtCanvas(view, {kW * 0.5f, kPagesY}, kPage);
    kit::Shape(view, Color::clear(), 0.f, true);  // takes drags between the cells
    auto& content = Child(scene, view, "Content");
    // Anchored at the left edge with the size of one page; the single-row grid lines the pages up
    // from there to the right.
    AsRect(content)->Place({0, 0.5f}, {0, 0.5f}, {0, 0}, kPage);
    auto& pagesGrid = content.AddComponent<GridLayoutGroup>();
    pagesGrid.cellSize = kPage;
    pagesGrid.constraint = GridLayoutGroup::Constraint::FixedRowCount;
    pagesGrid.constraintCount = 1;
    auto& scroll = view.AddComponent<ScrollRect>();
    scroll.content = AsRect(content);
    scroll.horizontal = true;
    scroll.vertical = false;
    // Content is placed one page wide while its pages run on past it, so movement held to its
    // bounds would pull back to the first page. Inertia is off so that no glide competes with the
    // snapping.
    scroll.movementType = ScrollRect::MovementType::Unrestricted;
    scroll.inertia = false;
    view.AddComponent<CanvasGroup>();
    auto& snap = view.AddComponent<ScrollSnap>();
    snap.ShopPanelManager = &shop;
    group._ScrollSnap = &snap;
    slots.content = AsRect(content);

    // Page dots on a strip of the secondary colour (sized once the page count is known).
    auto& strip = Child(scene, main, "DotsStrip");
    AtCanvas(strip, {kW * 0.5f, kDotsY}, {80, kDot + 18});
    kit::Shape(strip, theme::kSecondary, (kDot + 18) * 0.5f, false, theme::kSecondaryDeep);
    slots.dotsStrip = &strip;
    auto& dots = Child(scene, main, "ScrollIndicatore");
    // Made after the strip, so the dots draw over it, and kept apart from it so that the layout
    // group arranges nothing but dots.
    AtCanvas(dots, {kW * 0.5f, kDotsY}, {40, kDot});
    auto& row = dots.AddComponent<HorizontalLayoutGroup>();
    row.spacing = kDotGap;
    row.childAlignment = TextAnchor::MiddleCenter;
    group._ScrollIndicatore = &dots;
    slots.dots = &dots;

    // Random unlock for one video; the all-open marker covers it once nothing is locked.
    Sprite dice = ShopIconSprite(ShopIcon::Dice);
    auto& random = kit::PillButton(scene, main, "RandomUnlockButton", "RANDOM", kRandom,
                                   kit::PrimaryLook(), theme::kTextButton - 4, &dice);
    AtCanvas(random.gameObject(), {kW * 0.5f, kRandomY}, kRandom);
    rewards::VideoBadge(scene, random.gameObject(), {kRandom.x * 0.5f - 50, 0}, 46);
    rewards::ClickSound(random);
    kit::Bind(random, shop, &ShopPanelManager::RandomUnlock);
    group._RandomUnlockButton = &random.gameObject();

    auto& allOpen = Child(scene, main, "AllItemOpen");
    // Same centre and size as the random button, created later and taking presses, so while it is
    // shown the button beneath can't be pressed.
    AtCanvas(allOpen, {kW * 0.5f, kRandomY}, kRandom);
    kit::DropShadow(kit::Shape(allOpen, kInUse, kRandom.y * 0.5f, true, theme::kSwitchOnLight), 6.f,
                    16.f);
    rewards::IconAt(scene, allOpen, "Icon", ShopIconSprite(ShopIcon::Tick),
                    {-kRandom.x * 0.5f + 56, 0}, 50);
    auto& allText = Child(scene, allOpen, "Text");
    AtCentre(allText, {26, 0}, {kRandom.x - 130, kRandom.y * 0.7f});
    kit::Label(allText, "ALL OPEN", {.size = theme::kTextButton - 4, .shadow = true});
    allOpen.SetActive(false);
    group._AllItemOpen = &allOpen;
    return slots;
}

}  // namespace

void BuildShopScreen(Scene& scene, GameObject& shopPanel) {
    // The catalogue's groups and showcase are set further down, so its Awake must not run before
    // this function is done: with empty slots Build would log an error and make no skins.
    auto& catalogue = shopPanel.AddComponent<ShopCatalogue>();
    auto& shop = shopPanel.AddComponent<ShopPanelManager>();

    // The shop covers the world: a light backdrop that takes every stray press.
    auto& bg = kit::Node(scene, shopPanel, "Backdrop");
    kit::Bleed(bg);
    kit::Shape(bg, theme::kSkyHorizon, 0.f, true, Color::Hex(0xB9DDF7));
    // Showcase, tabs and pages keep together about the middle of a taller screen; the back
    // button keeps to the top.
    auto& content = kit::Node(scene, shopPanel, "Content");
    kit::AtMiddle(content, {kW * 0.5f, theme::kCanvasH * 0.5f}, {kW, theme::kCanvasH});

    // Showcase: a stage card with the pedestal; the display objects slide over it.
    auto& stage = Child(scene, content, "Stage");
    AtCanvas(stage, {kW * 0.5f, kStageY}, kStage);
    kit::DropShadow(kit::Shape(stage, Color::Hex(0xFFFFFF, 0.7f), theme::kPanelRadius, false,
                               Color::Hex(0xEAF4FF, 0.9f)),
                    10.f, 30.f);
    auto& pedestal = Child(scene, content, "Pedestal");
    AtCanvas(pedestal, {kW * 0.5f, kPedestalY}, {420, 164});
    kit::Picture(pedestal, PedestalSprite());
    // Stage, pedestal and showcase are siblings created in this order, so the skins draw in front
    // of both.
    auto& showcase = Child(scene, content, "Showcase");
    AtCanvas(showcase, {kW * 0.5f, kShowY}, kShowView);
    catalogue.showcase = &showcase;

    // Distance from the screen's edge to the centre of a round button. Back and previous share it
    // on the left; next mirrors it with kW - side.
    float side = theme::kMargin + kArrowButton * 0.5f + 8;
    auto& back = kit::RoundButton(scene, shopPanel, "ShopBackButton", IconSprite(Icon::Back),
                                  kArrowButton, kit::SecondaryLook());
    AtCanvas(back.gameObject(), {side, theme::kBannerH + 32 + kArrowButton * 0.5f},
             {kArrowButton, kArrowButton});
    kit::Bind(back, shop, &ShopPanelManager::BackButtonClick);
    auto& prev =
        kit::RoundButton(scene, content, "ShopPrevButton", ShopIconSprite(ShopIcon::ArrowLeft),
                         kArrowButton, kit::PrimaryLook());
    AtCanvas(prev.gameObject(), {side, kShowY - 10}, {kArrowButton, kArrowButton});
    kit::Bind(prev, [ref = Ref<ShopPanelManager>(&shop)] {
        if (ShopPanelManager* s = ref.Get()) s->NextPriousButtonClick(-1);
    });
    auto& next =
        kit::RoundButton(scene, content, "ShopNextButton", ShopIconSprite(ShopIcon::ArrowRight),
                         kArrowButton, kit::PrimaryLook());
    AtCanvas(next.gameObject(), {kW - side, kShowY - 10}, {kArrowButton, kArrowButton});
    kit::Bind(next, [ref = Ref<ShopPanelManager>(&shop)] {
        if (ShopPanelManager* s = ref.Get()) s->NextPriousButtonClick(1);
    });

    // Tabs.
    Ref<ShopPanelManager> ref(&shop);
    // Half a tab plus 8 to each side of the middle leaves 16 units between the two tabs.
    auto& balls = Tab(scene, content, "BallTabButton", "BALLS", ShopIcon::Ball,
                      kW * 0.5f - kTab.x * 0.5f - 8, shop.BallNotSelect);
    kit::Bind(balls, [ref] {
        if (ShopPanelManager* s = ref.Get()) s->SelectItemType(0);
    });
    auto& animals = Tab(scene, content, "AnimalTabButton", "ANIMALS", ShopIcon::Paw,
                        kW * 0.5f + kTab.x * 0.5f + 8, shop.AnimalNotSelect);
    // 2 is the regular animals' index, as 0 is the regular balls' for the other tab; premium
    // ranges are reached through the switch.
    kit::Bind(animals, [ref] {
        if (ShopPanelManager* s = ref.Get()) s->SelectItemType(2);
    });

    // The four groups; the premium animals start hidden, the regular animals are the group
    // "shown" before the first selection.
    for (size_t i = 0; i < kTypes.size(); ++i) {
        GroupSlots slots = BuildGroup(scene, content, shop, kTypes[i]);
        catalogue.groups[i] = slots;
        // A reference, so the assignment below lands in the manager's own field and not in a copy.
        Ref<ShopItemType>& field = i == 0   ? shop.Regular_Ball
                                   : i == 1 ? shop.Premium_Ball
                                   : i == 2 ? shop.Regular_Animal
                                            : shop.Premium_Animal;
        field = slots.group;
    }
    // These two lines read fields that the loop has just set, so they have to stay after it.
    shop.CurrentSelectedType = shop.Regular_Animal;
    shop.Premium_Animal->_MainObject->SetActive(false);
}

}  // namespace wm
