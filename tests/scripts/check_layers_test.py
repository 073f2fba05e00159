#!/usr/bin/env python3
"""scripts/check_layers on small trees that carry the repository's own LAYERS tables."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

REPO = os.path.realpath(os.path.join(os.path.dirname(__file__), "..", ".."))
CHECK = os.path.join(REPO, "scripts", "check_layers")
TOPS = ("engine", "sdk", "game", "tools", "platform", "app")


class CheckLayers(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp()
        for top in TOPS:
            os.makedirs(os.path.join(self.root, top))
            shutil.copy(os.path.join(REPO, top, "LAYERS"), os.path.join(self.root, top, "LAYERS"))
        # A clean little game: the UI above gameplay, the platform on the game's one face.
        self.write("engine/core/object.h", "#pragma once\n#include <vector>\n")
        self.write("engine/ui/ui.h", '#include "engine/core/object.h"\n')
        self.write("game/gameplay/game_manager.h", '#include "engine/core/object.h"\n')
        self.write("game/ui/panel.cpp", '#include "game/ui/panel.h"\n#include "game/gameplay/game_manager.h"\n')
        self.write("game/assembly/game.h", '#include "game/ui/panel.h"\n')
        self.write("platform/backend/options.h", "#pragma once\n")
        self.write("platform/backend/boot.cpp", '#include "game/assembly/game.h"\n#include <GLES2/gl2.h>\n')
        self.write("tools/solver.cpp", '#include "game/gameplay/rules/board_rules.h"\n')
        self.write("app/main.cpp", '#include "platform/backend/options.h"\n#include "tools/solver.h"\n')

    def tearDown(self):
        shutil.rmtree(self.root)

    def write(self, rel, text):
        path = os.path.join(self.root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "a", encoding="utf-8") as f:
            f.write(text)

    def run_check(self, *args):
        r = subprocess.run([sys.executable, CHECK, "--root", self.root, *args], capture_output=True, text=True)
        return r.returncode, r.stderr

    def test_clean_tree_passes(self):
        self.assertEqual(self.run_check(), (0, ""))

    def test_forbidden_includes_fail_with_file_and_line(self):
        cases = [
            # (file, line added, what the breach names)
            ("game/ui/panel.cpp", '#include "platform/backend/options.h"\n', "game/ui/panel.cpp:3:"),
            ("game/gameplay/level_flow.cpp", '#include "game/ui/hud_system.h"\n', "game/gameplay may not include game/ui"),
            ("engine/core/object.h", '#include "engine/ui/ui.h"\n', "engine/core may not include engine/ui"),
            ("engine/ui/ui.h", '#include "game/ui/panel.h"\n', "engine/ may not include game/"),
            ("platform/backend/boot.cpp", '#include "game/ui/panel.h"\n', "platform/ may not include game/"),
            ("tools/solver.cpp", '#include "game/ui/panel.h"\n', "tools/ may not include game/"),
            ("game/ui/panel.cpp", "#include <GLFW/glfw3.h>\n", "only platform/ may use it"),
        ]
        for rel, line, named in cases:
            with self.subTest(rel=rel, line=line.strip()):
                self.setUp()
                self.write(rel, line)
                code, err = self.run_check()
                self.assertEqual(code, 1, err)
                self.assertIn(named, err)
                self.assertIn(rel, err)

    def test_links_follow_the_table_and_have_no_cycle(self):
        r = self.root
        good = (f"engine_core {r}/engine/core\nengine_ui {r}/engine/ui engine_core\n"
                f"game_gameplay {r}/game/gameplay engine\ngame_ui {r}/game/ui game_gameplay engine\n"
                "engine = engine_core engine_ui\n")
        cases = [
            (good, 0, ""),
            (good + f"game_assembly {r}/game/assembly game_ui\nplatform_backend {r}/platform/backend game\n"
             "game = game_ui game_assembly\n", 1, "platform_backend links game_ui"),
            (good.replace("gameplay engine\n", "gameplay game_ui engine\n", 1), 1, "link cycle: game_gameplay -> game_ui -> game_gameplay"),
        ]
        for text, code, named in cases:
            with self.subTest(named=named):
                path = os.path.join(self.root, "modules.txt")
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text)
                got, err = self.run_check("--modules", path)
                self.assertEqual(got, code, err)
                self.assertIn(named, err)

    def test_a_bad_table_is_a_usage_error(self):
        self.write("game/LAYERS", "depends engine\n")
        code, err = self.run_check()
        self.assertEqual(code, 2)
        self.assertIn('game/LAYERS:', err)


if __name__ == "__main__":
    unittest.main()
