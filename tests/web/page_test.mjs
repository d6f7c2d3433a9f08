// The page in headless chromium: the game starts (with threads on a cross-origin-isolated page,
// without them on a plain one), the access-code gate takes the code from the keyboard, the main
// menu's button leads into the district, and the district is drawn.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, openGame, startServer } from './lib/browser.mjs';

const kAccessCode = 'Lindwurm4078'; // settings.json
const kClear = [28, 31, 36];        // the renderer's clear colour (0.11, 0.12, 0.14)

const scene = (page) => page.evaluate(() => Module.UTF8ToString(Module._cw_web_scene()));

async function waitForScene(page, name, timeout = 60000) {
    try {
        await page.waitForFunction((n) => Module.UTF8ToString(Module._cw_web_scene()) === n, { timeout, polling: 100 }, name);
    } catch (e) {
        throw new Error(`scene ${name} did not come within ${timeout} ms (now ${await scene(page)}); console:\n` +
                        page.consoleLines.slice(-20).join('\n'));
    }
}

// Clicks a screen-space UI object where the game draws it (its centre in canvas pixels).
async function clickUi(page, path) {
    const spot = await page.evaluate((p) => {
        const s = Module.ccall('cw_web_ui_point', 'string', ['string'], [p]);
        if (!s) return null;
        const [x, y] = s.split(' ').map(Number);
        const r = Module.canvas.getBoundingClientRect();
        return { x: r.left + x * r.width / Module.canvas.width, y: r.top + y * r.height / Module.canvas.height };
    }, path);
    assert.ok(spot, `${path} is not in the scene`);
    await page.mouse.click(spot.x, spot.y);
}

// Mean colours of the canvas's top and bottom bands, read right after a frame is drawn (the
// drawing buffer is only kept until the browser shows it).
function bands(page) {
    return page.evaluate(() => {
        Module._cw_web_step();
        const c = Module.canvas, w = c.width, h = c.height;
        const copy = document.createElement('canvas');
        copy.width = w, copy.height = h;
        const g = copy.getContext('2d');
        g.drawImage(c, 0, 0);
        const mean = (y0, y1) => {
            const d = g.getImageData(0, y0, w, y1 - y0).data, sum = [0, 0, 0];
            for (let i = 0; i < d.length; i += 4) for (let k = 0; k < 3; ++k) sum[k] += d[i + k];
            return sum.map((s) => Math.round(s / (d.length / 4)));
        };
        return { top: mean(Math.round(h * 0.02), Math.round(h * 0.12)), bottom: mean(Math.round(h * 0.88), Math.round(h * 0.98)) };
    });
}
const distance = (a, b) => Math.hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);

describe('the page', () => {
    let browser;
    before(async () => { browser = await launchBrowser(); });
    after(async () => { await browser?.close(); });

    test('with threads: the gate, the menu and the district drawn', async (t) => {
        const server = await startServer({ isolation: true });
        t.after(() => server.close());
        const t0 = Date.now();
        const page = await openGame(browser, server.url);
        await waitForScene(page, 'Zugangscode');
        t.diagnostic(`gate after ${Date.now() - t0} ms`);
        assert.equal(await page.evaluate(() => window.crossOriginIsolated && typeof SharedArrayBuffer), 'function');

        await clickUi(page, '/Canvas/Code');
        await page.keyboard.type(kAccessCode);
        await page.keyboard.press('Enter');
        await waitForScene(page, 'Hauptmenu');

        await clickUi(page, '/Canvas/IstZustand');
        await waitForScene(page, 'IstZustand', 120000);
        // A few frames for the first textures and shadows.
        await page.evaluate(() => new Promise((r) => { let n = 0; const f = () => (++n < 10 ? requestAnimationFrame(f) : r()); f(); }));
        const { top, bottom } = await bands(page);
        t.diagnostic(`district: sky ${top}, ground ${bottom}`);
        assert.ok(distance(top, kClear) > 30, `the top is the clear colour ${top}`);
        assert.ok(top[2] > top[0] + 20, `the top is no sky: ${top}`);
        assert.ok(distance(bottom, kClear) > 30, `the bottom is the clear colour ${bottom}`);
        assert.ok(distance(top, bottom) > 20, `sky and ground look alike: ${top} / ${bottom}`);
        assert.deepEqual(page.consoleLines.filter((l) => /abort|RuntimeError/i.test(l)), []);
        await page.close();
    });

    test('without cross-origin isolation: the game without threads reaches the gate', async (t) => {
        const server = await startServer({ isolation: false });
        t.after(() => server.close());
        const page = await openGame(browser, server.url);
        await waitForScene(page, 'Zugangscode');
        assert.equal(await page.evaluate(() => window.crossOriginIsolated), false);
        const scripts = await page.evaluate(() => [...document.scripts].map((s) => s.src.split('/').pop()));
        assert.ok(scripts.includes('citywalk-nothreads.js'), scripts.join(' '));
        await page.close();
    });
});
