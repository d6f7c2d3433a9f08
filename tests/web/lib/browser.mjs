// Serving the web build and driving it in Debian's chromium, for the browser tests.
//   startServer({isolation}) -> {url, close}   tools/serve-web on a free port of 127.0.0.1
//   launchBrowser() -> browser                  headless chromium with software WebGL 2
//   openGame(browser, url) -> page              the page, once the game has started (its first
//                                               scene loaded and the frame loop running)
import { spawn } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..', '..');
export const webDir = process.env.CITYWALK_WEB_DIR || path.join(repo, 'build', 'web');

// tools/serve-web with port 0: the system picks a free port, the server prints it.
export function startServer({ isolation = true } = {}) {
    const args = [path.join(repo, 'tools', 'serve-web'), '--dir', webDir, '--port', '0'];
    if (!isolation) args.push('--no-isolation');
    const child = spawn('python3', args, { env: { ...process.env, CITYWALK_SERVE_QUIET: '1' },
                                           stdio: ['ignore', 'pipe', 'pipe'] });
    return new Promise((resolve, reject) => {
        let out = '', err = '';
        const timer = setTimeout(() => fail(new Error('serve-web did not start within 10 s: ' + err)), 10000);
        function fail(e) { clearTimeout(timer); child.kill(); reject(e); }
        child.stderr.on('data', (d) => { err += d; });
        child.on('exit', (code) => fail(new Error(`serve-web ended (${code}): ${err}`)));
        child.stdout.on('data', (d) => {
            out += d;
            const m = out.match(/http:\/\/127\.0\.0\.1:(\d+)\//);
            if (!m) return;
            clearTimeout(timer);
            child.removeAllListeners('exit');
            resolve({
                url: `http://127.0.0.1:${m[1]}/`,
                close: () => new Promise((done) => {
                    if (child.exitCode !== null) return done();
                    child.once('exit', () => done());
                    child.kill();
                }),
            });
        });
    });
}

// Software WebGL 2 (SwiftShader through ANGLE): what a machine without a GPU draws with.
export function launchBrowser() {
    return puppeteer.launch({
        executablePath: process.env.CITYWALK_CHROMIUM || '/usr/bin/chromium',
        headless: true,
        args: ['--enable-unsafe-swiftshader', '--use-angle=swiftshader', '--no-sandbox',
               '--autoplay-policy=no-user-gesture-required', '--window-size=1400,900'],
    });
}

// Opens the page and waits until the game runs (window.citywalk.started) or the page shows an
// error (then it throws with the page's message and the console's last lines). page.consoleLines
// keeps everything the page printed.
export async function openGame(browser, url, { timeout = 60000 } = {}) {
    const page = await browser.newPage();
    await page.setViewport({ width: 1400, height: 900, deviceScaleFactor: 1 });
    page.consoleLines = [];
    page.on('console', (m) => page.consoleLines.push(m.text()));
    page.on('pageerror', (e) => page.consoleLines.push('pageerror: ' + e.message));
    await page.goto(url, { waitUntil: 'load' });
    try {
        await page.waitForFunction(() => (window.citywalk && window.citywalk.started) ||
                                         document.body.classList.contains('failed'),
                                   { timeout, polling: 100 });
    } catch (e) {
        throw new Error(`the game did not start within ${timeout} ms; console:\n` +
                        page.consoleLines.slice(-30).join('\n'));
    }
    const failed = await page.evaluate(() => document.body.classList.contains('failed'));
    if (failed) {
        const message = await page.$eval('#error', (e) => e.textContent);
        throw new Error(`the page reports: ${message}\nconsole:\n` + page.consoleLines.slice(-30).join('\n'));
    }
    return page;
}
