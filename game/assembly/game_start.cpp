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
    bool ShowInterstitial(sw::Callback<void()> then) override {
        auto* ads = AdsManager::Instance();
        if (!ads || !ads->HasInters()) return false;
        ads->ShowInterstitial(std::move(then));
        return true;
    }
    void ShowRatePrompt() override {
        if (auto* hud = HUDSystem::Instance()) hud->Show<RateUI>({}, HUDSystem::ShowType::KeepCurrent);
    }
    void PlaySound(Sound sound) override {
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
    ComponentRegistry::Register<SoundManager>()
        .Field("themeSound", &SoundManager::themeSound)
        .Field("buttonSound", &SoundManager::buttonSound)
        .Field("placeSound", &SoundManager::placeSound)
        .Field("clapSound", &SoundManager::clapSound)
        .Field("winSound", &SoundManager::winSound)
        .Field("unlockSound", &SoundManager::unlockSound)
        .Field("loseSound", &SoundManager::loseSound)
        .Field("coinSound", &SoundManager::coinSound)
        .Method("PlayTheme", &SoundManager::PlayTheme)
        .Method("StopTheme", &SoundManager::StopTheme)
        .Method("PlayButtonSound", &SoundManager::PlayButtonSound);
    ComponentRegistry::Register<LogoScene>();
    ComponentRegistry::Register<Bootstrap>().Field("preloadAds", &Bootstrap::preloadAds);
    ComponentRegistry::Register<AnalyticsManager>();
    ComponentRegistry::Register<AdsManager>()
        .Field("useAdNetwork", &AdsManager::useAdNetwork)
        .Field("useAdBackup", &AdsManager::useAdBackup);
}

void RegisterGameplay() {
    // The web archive ships levels packed (scripts/pack_web_assets.py); the other builds read their JSON.
    sw::Resources::RegisterPackedForm(sw::outline::kPackedLevelExtension, sw::outline::UnpackLevel);
    ComponentRegistry::Register<Obtance>().Field("posObtance", &Obtance::posObtance);
    ComponentRegistry::Register<SquareAdd>()
        .Field("stack", &SquareAdd::stack)
        .Field("cubes", &SquareAdd::cubes)
        .Field("pos", &SquareAdd::pos)
        .Field("text", &SquareAdd::text);
    // The run-time fields are written at spawn; they are registered so a copied tile keeps them.
    ComponentRegistry::Register<TileBoard>()
        .Field("posTile", &TileBoard::posTile)
        .Field("isFill", &TileBoard::isFill)
        .Field("addStack", &TileBoard::addStack)
        .Field("squareAddObj", &TileBoard::squareAddObj);
    ComponentRegistry::Register<LevelData>()
        .Field("obtances", &LevelData::obtances)
        .Field("sizeBoard", &LevelData::sizeBoard)
        .Field("posBoard", &LevelData::posBoard)
        .Field("posRoad", &LevelData::posRoad)
        .Field("squareAdds", &LevelData::squareAdds)
        .Field("player", &LevelData::player)
        .Field("playerPos", &LevelData::playerPos)
        .Field("startStack", &LevelData::startStack)
        .Method("ValidateLevel", &LevelData::ValidateLevel);
    ComponentRegistry::Register<TileCreateLevel>();
    ComponentRegistry::Register<Player>()
        .Field("cubes", &Player::cubes)
        .Field("playerObj", &Player::playerObj)
        .Field("particle", &Player::particle)
        .Field("charSkins", &Player::charSkins)
        .Field("trails", &Player::trails);
    ComponentRegistry::Register<GameManager>()
        .Field("tileTemplate", &GameManager::tileTemplate)
        .Field("mateFill", &GameManager::mateFill)
        .Field("moveTxt", &GameManager::moveTxt)
        .Field("tutMove", &GameManager::tutMove)
        .Field("levels", &GameManager::levels)
        .Field("colors", &GameManager::colors)
        .Field("hintTemplate", &GameManager::hintTemplate)
        .Method("MoveUp", &GameManager::MoveUp)
        .Method("MoveDown", &GameManager::MoveDown)
        .Method("MoveLeft", &GameManager::MoveLeft)
        .Method("MoveRight", &GameManager::MoveRight);
    ComponentRegistry::Register<SwipeControl>()
        .Field("onSwipeUp", &SwipeControl::onSwipeUp)
        .Field("onSwipeDown", &SwipeControl::onSwipeDown)
        .Field("onSwipeLeft", &SwipeControl::onSwipeLeft)
        .Field("onSwipeRight", &SwipeControl::onSwipeRight)
        .Field("useKeys", &SwipeControl::useKeys);
#ifndef __EMSCRIPTEN__
    // An authoring record: the game never loads one, and the browser build ships only what it plays.
    sw::Resources::RegisterAssetType<LevelHardData>(&LevelHardData::FromJson);
#endif
}

}  // namespace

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

bool StartGame() {
    RegisterGameComponents();
    // Before the scenes: its input hook is the frame's first, so a shown ad takes
    // the keys and swipes before anyone else sees them.
    AdOverlay::Install();
    SaveFailedNotice::Watch();
    PlayerData::CollectPendingReward();
    if (!sw::RegisterBuildScenes("Scenes/BuildSettings")) {
        sw::Log::Error("StartGame: the build settings Scenes/BuildSettings under {0} could not be read",
                       sw::Resources::Root());
        return false;
    }
    sw::Engine::Current().LoadSceneNow(static_cast<int>(SceneDefined::Index::Logo));
    return true;
}

bool ReadAheadFirstPlay(int step) {
    const int level = PlayerData::LevelUnlock();
    // Past the authored levels the template is drawn at the spawn: nothing to read for it.
    const bool authored = level >= 0 && level < sw::rules::kTemplateCount;
    if (step == 0 && authored) {
        sw::Resources::Preload<sw::Template>(sw::rules::TemplatePath(level));
        return true;
    }
    static constexpr const char* kFiles[] = {"Templates/Player", "Templates/Obstacle", "Templates/SquareAdd",
                                             "UI/IngamePanel"};
    const size_t at = static_cast<size_t>(step - (authored ? 1 : 0));
    if (step < 0 || at >= std::size(kFiles)) return false;
    sw::Resources::Preload<sw::Template>(kFiles[at]);
    return true;
}

void SetStartLevel(int level) {
    PlayerData::SetLevelUnlock(level);
}

sw::ScopedConnection NoteDrawnTemplate(int level, sw::Callback<void(const std::string&)> note) {
    namespace rules = sw::rules;
    if (level < rules::kTemplateCount) return {};
    return BoardWatch().spawned.Connect(
        [note = std::move(note), level, told = false](int spawned, int number) mutable {
            if (spawned != level || told) return;
            told = true;
            note("level " + std::to_string(level) + " is past the " + std::to_string(rules::kTemplateCount) +
                 " authored levels: it plays template " + rules::TemplatePath(number) + ", drawn from " +
                 std::to_string(rules::kRandomTemplateMin) + ".." +
                 std::to_string(rules::kRandomTemplateMax - 1));
        });
}

void SetBoardSearch(const sw::rules::SearchSettings& settings) {
    GameManager::SetSearchSettings(settings);
}
