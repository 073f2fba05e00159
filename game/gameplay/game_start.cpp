// Game start-up: component registration and the first scene.
#include "game/gameplay/game_start.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/render/render.h"
#include "engine/resources/component_registry.h"
#include "engine/resources/resources.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay/level_data.h"
#include "game/gameplay/player.h"
#include "game/gameplay/swipe_control.h"
#include "game/progress/player_data.h"
#include "game/progress/resources_data.h"
#include "game/ads/ad_overlay.h"
#include "game/ads/ads_manager.h"
#include "game/shell/analytics_manager.h"
#include "game/shell/bootstrap.h"
#include "game/shell/logo_scene.h"
#include "game/shell/scene_defined.h"
#include "game/shell/sound_manager.h"
#include "game/shop/shop_components.h"
#include "game/ui/save_notice.h"
#include "game/ui/ui_components.h"
#include "game/utils/utility_components.h"

using sw::ComponentRegistry;

namespace {

// Each Register call ties a C++ type to the registry, and each Field or Method string ties a name
// to a member. The strings are plain data, so renaming a member leaves its name as it was, and the
// compiler can't notice a string that no longer fits the data.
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
    // LevelTemplate in the outline code writes the type name Obtance and the key posObtance letter
    // for letter, so the spelling can only change in both places together.
    ComponentRegistry::Register<Obtance>().Field("posObtance", &Obtance::posObtance);
    // A packed level gives a pick-up only its stack and pos. The cubes and text handles are not
    // written there, so they have to come from the Templates/SquareAdd template that the pick-up
    // is made from.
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
    // These eight field names are the same eight keys that LevelTemplate writes into its LevelData
    // component. A field added here needs a matching key there, or levels built from an outline
    // leave it at its default.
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
    // Only the authored handles are registered. The animator is left out because ActiveSkin looks
    // it up again from whichever skin is shown.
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
    // LevelHardData is an asset and not a component, so it is registered with Resources, together
    // with the function that turns its JSON into an object. That function returns null and fills
    // in the error when the JSON has the wrong shape.
    sw::Resources::RegisterAssetType<LevelHardData>(&LevelHardData::FromJson);
}

}  // namespace

// Engine types are registered first, then the game's own groups. StartGame runs this ahead of
// everything else, so the registry is filled before the first scene is loaded.
void RegisterGameComponents() {
    sw::RegisterEngineTypes();
    RegisterProgressComponents();
    RegisterShell();
    RegisterGameplay();
    RegisterUIComponents();
    RegisterShopComponents();
    RegisterUtilityComponents();
}

// Runs the start-up steps in a fixed order and ends by loading the logo scene. False means that
// the build settings could not be read; the registrations and the overlay made before that point
// stay in place.
bool StartGame(const GameStartOptions&) {
    RegisterGameComponents();
    // Before the scenes: its input hook is the frame's first, so a shown ad takes
    // the keys and swipes before anyone else sees them.
    AdOverlay::Install();
    // The notice starts watching before CollectPendingReward, the first use of the player data in
    // this function.
    SaveFailedNotice::Watch();
    // Done before any scene is loaded, so the first scene already starts from the player data as
    // this call leaves it.
    PlayerData::CollectPendingReward();
    // The scene list has to be registered before LoadSceneNow, which picks a scene by number. The
    // error names the resource root as well, since the path alone doesn't tell which folder was
    // searched.
    if (!sw::RegisterBuildScenes("Scenes/BuildSettings")) {
        sw::Log::Error("StartGame: the build settings Scenes/BuildSettings under {0} could not be read",
                       sw::Resources::Root());
        // No scene has been loaded at this point, so the caller must not go on to run the game.
        return false;
    }
    // The enum needs the cast because LoadSceneNow is given a plain index. The Logo enumerator
    // therefore has to keep matching that scene's place in the build settings.
    sw::Engine::Current().LoadSceneNow(static_cast<int>(SceneDefined::Index::Logo));
    return true;
}
