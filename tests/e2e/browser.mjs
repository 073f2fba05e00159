// How every browser check starts Debian's headless chromium: WebGL by SwiftShader, and
// no sandbox when run as root (CI containers). Playwright is loaded here, at launch, so a
// check's --help answers before the e2e packages are installed.
import { execFileSync } from 'node:child_process';

export async function launchChromium({ args = [], ...options } = {}) {
  const executablePath = execFileSync('sh', ['-c', 'command -v chromium || true'], { encoding: 'utf8' }).trim();
  if (!executablePath) throw new Error('no chromium on PATH (scripts/deps e2e installs it)');
  const all = ['--enable-unsafe-swiftshader', '--use-gl=angle', '--use-angle=swiftshader', ...args];
  if (process.getuid && process.getuid() === 0) all.push('--no-sandbox');
  const { chromium } = await import('playwright-core');
  return chromium.launch({ executablePath, headless: true, args: all, ...options });
}
