// The assembly: every subsystem's components registered, gameplay wired to the
// screens, the ads and the sounds above it, then the first scene.
#include "game/assembly/game_start.h"

#include <iterator>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/render/render.h"
#include "engine/resources/component_registry.h"
#include "engine/resources/resources.h"
#include "game/ads/ad_overlay.h"
#include "game/ads/ads_manager.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay/gameplay_host.h"
#include "game/gameplay/gameplay_observer.h"
#include "game/gameplay/level_data.h"
#include "game/gameplay/outline/level_outline.h"
#include "game/gameplay/player.h"
#include "game/gameplay/rules/level_model.h"
#include "game/gameplay/swipe_control.h"
#include "game/progress/player_data.h"
#include "game/progress/resources_data.h"
#include "game/shell/analytics_manager.h"
#include "game/shell/bootstrap.h"
#include "game/shell/logo_scene.h"
#include "game/shell/scene_defined.h"
#include "game/shell/sound_manager.h"
#include "game/shop/shop_components.h"
#include "game/ui/hud_system.h"
#include "game/ui/rate_ui.h"
#include "game/ui/save_notice.h"
#include "game/ui/ui_components.h"
#include "game/utils/utility_components.h"

using sw::ComponentRegistry;

namespace {

// Gameplay's calls upward, onto the facades that exist once the scenes are loaded.
class Host final : public GameplayHost {
public:
    // The return value decides who carries on. On true the callback has been handed to the ads
    // manager; on false it is dropped without being called, so the caller must do the follow-up
    // itself.
    bool ShowInterstitial(sw::Callback<void()> then) override {
        auto* ads = AdsManager::Instance();
        if (!ads || !ads->HasInters()) return false;
        ads->ShowInterstitial(std::move(then));
        return true;
    }
    void ShowRatePrompt() override {
        // Without a HUD the request is silently dropped; nothing is queued for later.
        if (auto* hud = HUDSystem::Instance()) hud->Show<RateUI>({}, HUDSystem::ShowType::KeepCurrent);
    }
    void PlaySound(Sound sound) override {
        // The manager is looked up at each sound, so gameplay can run without one and simply stays
        // silent.
        auto* s = SoundManager::Instance();
        if (!s) return;
        switch (sound) {
            case Sound::Place:
                s->PlaceSound();
                break;
            case Sound::Lose:
                s->LoseSound();
                break;
            case Sound::Win:
                s->PlayWinSound();
                break;
        }
    }
};

void RegisterShell() {
    static constexpr sw::FieldDecl kSoundManager[] = {
        SW_FIELD(SoundManager, themeSound), SW_FIELD(SoundManager, buttonSound),
        SW_FIELD(SoundManager, placeSound), SW_FIELD(SoundManager, clapSound),
        SW_FIELD(SoundManager, winSound),   SW_FIELD(SoundManager, unlockSound),
        SW_FIELD(SoundManager, loseSound),  SW_FIELD(SoundManager, coinSound)};
    static constexpr sw::MethodDecl kSoundManagerMethods[] = {SW_METHOD(SoundManager, PlayTheme),
                                                              SW_METHOD(SoundManager, StopTheme),
                                                              SW_METHOD(SoundManager, PlayButtonSound)};
    static constexpr sw::FieldDecl kBootstrap[] = {SW_FIELD(Bootstrap, preloadAds)};
    static constexpr sw::FieldDecl kAdsManager[] = {SW_FIELD(AdsManager, useAdNetwork),
                                                    SW_FIELD(AdsManager, useAdBackup)};
    static constexpr sw::ComponentDecl kTypes[] = {
        sw::ComponentOf<SoundManager>(kSoundManager, kSoundManagerMethods), sw::ComponentOf<LogoScene>(),
        sw::ComponentOf<Bootstrap>(kBootstrap), sw::ComponentOf<AnalyticsManager>(),
        sw::ComponentOf<AdsManager>(kAdsManager)};
    ComponentRegistry::Register(kTypes);
}

// Has to run before any level or scene is loaded: the packed form and the component tables are
// what the loading relies on. A new gameplay component needs its own entry in kTypes, and each
// member to be filled from data or kept by a copy needs one in the type's field table.
void RegisterGameplay() {
    // The web archive ships levels packed (scripts/pack_web_assets.py); the other builds read their JSON.
    sw::Resources::RegisterPackedForm(sw::outline::kPackedLevelExtension, sw::outline::UnpackLevel);
    static constexpr sw::FieldDecl kObtance[] = {SW_FIELD(Obtance, posObtance)};
    static constexpr sw::FieldDecl kSquareAdd[] = {SW_FIELD(SquareAdd, stack), SW_FIELD(SquareAdd, cubes),
                                                   SW_FIELD(SquareAdd, pos), SW_FIELD(SquareAdd, text)};
    // The run-time fields are written at spawn; they are registered so a copied tile keeps them.
    static constexpr sw::FieldDecl kTileBoard[] = {SW_FIELD(TileBoard, posTile), SW_FIELD(TileBoard, isFill),
                                                   SW_FIELD(TileBoard, addStack),
                                                   SW_FIELD(TileBoard, squareAddObj)};
    static constexpr sw::FieldDecl kLevelData[] = {
        SW_FIELD(LevelData, obtances),  SW_FIELD(LevelData, sizeBoard),  SW_FIELD(LevelData, posBoard),
        SW_FIELD(LevelData, posRoad),   SW_FIELD(LevelData, squareAdds), SW_FIELD(LevelData, player),
        SW_FIELD(LevelData, playerPos), SW_FIELD(LevelData, startStack)};
    static constexpr sw::MethodDecl kLevelDataMethods[] = {SW_METHOD(LevelData, ValidateLevel)};
    static constexpr sw::FieldDecl kPlayer[] = {SW_FIELD(Player, cubes), SW_FIELD(Player, playerObj),
                                                SW_FIELD(Player, particle), SW_FIELD(Player, charSkins),
                                                SW_FIELD(Player, trails)};
    static constexpr sw::FieldDecl kGameManager[] = {
        SW_FIELD(GameManager, tileTemplate), SW_FIELD(GameManager, mateFill), SW_FIELD(GameManager, moveTxt),
        SW_FIELD(GameManager, tutMove),      SW_FIELD(GameManager, levels),   SW_FIELD(GameManager, colors),
        SW_FIELD(GameManager, hintTemplate)};
    static constexpr sw::MethodDecl kGameManagerMethods[] = {
        SW_METHOD(GameManager, MoveUp), SW_METHOD(GameManager, MoveDown), SW_METHOD(GameManager, MoveLeft),
        SW_METHOD(GameManager, MoveRight)};
    static constexpr sw::FieldDecl kSwipeControl[] = {
        SW_FIELD(SwipeControl, onSwipeUp), SW_FIELD(SwipeControl, onSwipeDown),
        SW_FIELD(SwipeControl, onSwipeLeft), SW_FIELD(SwipeControl, onSwipeRight),
        SW_FIELD(SwipeControl, useKeys)};
    static constexpr sw::ComponentDecl kTypes[] = {
        sw::ComponentOf<Obtance>(kObtance),
        sw::ComponentOf<SquareAdd>(kSquareAdd),
        sw::ComponentOf<TileBoard>(kTileBoard),
        sw::ComponentOf<LevelData>(kLevelData, kLevelDataMethods),
        sw::ComponentOf<TileCreateLevel>(),
        sw::ComponentOf<Player>(kPlayer),
        sw::ComponentOf<GameManager>(kGameManager, kGameManagerMethods),
        sw::ComponentOf<SwipeControl>(kSwipeControl)};
    ComponentRegistry::Register(kTypes);
#ifndef __EMSCRIPTEN__
    // An authoring record: the game never loads one, and the browser build ships only what it plays.
    sw::Resources::RegisterAssetType<LevelHardData>(&LevelHardData::FromJson);
#endif
}

}  // namespace

// The host is a function-local static because gameplay keeps being served through the installed
// pointer long after this returns. It holds no managers itself and looks them up at each call,
// which is why it can be installed before any scene exists. A second call installs the same object
// again.
void RegisterGameComponents() {
    static Host host;
    GameplayHost::Install(&host);
    sw::RegisterEngineTypes();
    RegisterProgressComponents();
    RegisterShell();
    RegisterGameplay();
    RegisterUIComponents();
    RegisterShopComponents();
    RegisterUtilityComponents();
}

// The order matters: component types first, since scenes are made of them, then the listeners and
// the stored reward, then the scene list, and only then the first scene.
bool StartGame() {
    RegisterGameComponents();
    // Before the scenes: its input hook is the frame's first, so a shown ad takes
    // the keys and swipes before anyone else sees them.
    AdOverlay::Install();
    // Watching starts before the next line works on the player's data, so that step is already
    // covered by the notice.
    SaveFailedNotice::Watch();
    // Done before a scene is loaded, so the first components to read the player's data find the
    // reward already settled.
    PlayerData::CollectPendingReward();
    // On failure no scene is loaded, but the registrations, the ad overlay and the notice made
    // above stay in place.
    if (!sw::RegisterBuildScenes("Scenes/BuildSettings")) {
        sw::Log::Error("StartGame: the build settings Scenes/BuildSettings under {0} could not be read",
                       sw::Resources::Root());
        return false;
    }
    // The scene is chosen by its build index, which has a meaning only after the build scenes were
    // registered just above.
    sw::Engine::Current().LoadSceneNow(static_cast<int>(SceneDefined::Index::Logo));
    return true;
}

// An authored level takes step 0 for its own template and shifts the fixed files by one: steps 1
// to 4 read kFiles[0] to kFiles[3] and step 5 gives false. For any other level steps 0 to 3 read
// the same four files and step 4 gives false.
bool ReadAheadFirstPlay(int step) {
    // Read again at every step, so the unlocked level should not change between steps. If it went
    // from authored to past the authored ones after step 0, step 1 would mean kFiles[1] and the
    // first file would be skipped.
    const int level = PlayerData::LevelUnlock();
    // Past the authored levels the template is drawn at the spawn: nothing to read for it.
    const bool authored = level >= 0 && level < sw::rules::kTemplateCount;
    if (step == 0 && authored) {
        sw::Resources::Preload<sw::Template>(sw::rules::TemplatePath(level));
        return true;
    }
    static constexpr const char* kFiles[] = {"Templates/Player", "Templates/Obstacle", "Templates/SquareAdd",
                                             "UI/IngamePanel"};
    // Step 0 of an authored level has already returned, so for a valid step the subtraction never
    // goes below zero. A negative step would wrap to a huge index here, and the next line turns it
    // away before the array is read.
    const size_t at = static_cast<size_t>(step - (authored ? 1 : 0));
    if (step < 0 || at >= std::size(kFiles)) return false;
    sw::Resources::Preload<sw::Template>(kFiles[at]);
    return true;
}

// Overwrites the unlocked level instead of raising it, so a lower number takes progress back.
// ReadAheadFirstPlay reads the same value, so call this before its first step or the wrong
// template is read ahead.
void SetStartLevel(int level) {
    PlayerData::SetLevelUnlock(level);
}

// The returned connection must be kept until the level spawns, because letting go of it ends the
// listening.
sw::ScopedConnection NoteDrawnTemplate(int level, sw::Callback<void(const std::string&)> note) {
    namespace rules = sw::rules;
    // Negative levels also end here and get the empty connection, in which case the note is never
    // called.
    if (level < rules::kTemplateCount) return {};
    // The lambda owns the callback and its own told flag, and is mutable so that it can set the
    // flag. The signal tells of every spawn, so other levels are filtered out, and a second spawn
    // of the same level, as after a replay, is not noted again.
    return BoardWatch().spawned.Connect(
        [note = std::move(note), level, told = false](int spawned, int number) mutable {
            if (spawned != level || told) return;
            told = true;
            // The level is compared with a count, so levels run from 0 and the first one past the
            // end equals kTemplateCount. The upper bound of the draw is exclusive, hence the minus
            // one: a minimum of 10 and a maximum of 50 would be written as 10..49.
            note("level " + std::to_string(level) + " is past the " + std::to_string(rules::kTemplateCount) +
                 " authored levels: it plays template " + rules::TemplatePath(number) + ", drawn from " +
                 std::to_string(rules::kRandomTemplateMin) + ".." +
                 std::to_string(rules::kRandomTemplateMax - 1));
        });
}

// The settings belong to the GameManager class and not to one instance, so they can be given while
// no board controller exists.
void SetBoardSearch(const sw::rules::SearchSettings& settings) {
    GameManager::SetSearchSettings(settings);
}
