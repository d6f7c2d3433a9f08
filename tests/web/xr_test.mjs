// WebXR on the page, in headless chromium with the emulated Meta Quest 3 of iwer (injected before
// the page's scripts): "In VR ansehen" shows, entering VR draws the district in both eyes (sky
// over ground in each half of the canvas, the halves apart by the eyes' parallax), the emulated
// head turns the view, and the controllers play as in the game: A in the counting zone takes the
// counting rig, the left stick walks the rig. Without WebXR the page says so.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchBrowser, openGame, startServer } from './lib/browser.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const iwer = readFileSync(path.join(here, 'node_modules', 'iwer', 'build', 'iwer.min.js'), 'utf8');
const kClear = [28, 31, 36]; // the renderer's clear colour (0.11, 0.12, 0.14)
const kCameraPath = '/XR Origin/Camera Offset/Main Camera';

// The emulated headset, made before any of the page's scripts run.
const kInstallHeadset = `${iwer}
window.xrDevice = new IWER.XRDevice(IWER.metaQuest3);
window.xrDevice.installRuntime({ forceInstall: true });
window.xrDevice.stereoEnabled = true;`;

// openGame's page, with the headset (or without: then the page has no WebXR at all).
function withHeadset(browser, headset) {
    return {
        newPage: async () => {
            const page = await browser.newPage();
            if (headset) await page.evaluateOnNewDocument(kInstallHeadset);
            else await page.evaluateOnNewDocument(() => { delete Navigator.prototype.xr; });
            return page;
        },
    };
}

const describeObject = (page, p) => page.evaluate((q) => Module.ccall('cw_web_describe', 'string', ['string'], [q]), p);
const runLine = (page, line) => page.evaluate((l) => Module.ccall('cw_web_run_script_line', 'number', ['string'], [l]), line);
function positionOf(text) {
    const m = /position=\(([-\d.e+]+), ([-\d.e+]+), ([-\d.e+]+)\)/.exec(text);
    assert.ok(m, `no position in "${text}"`);
    return m.slice(1, 4).map(Number);
}

// Game frames as the page runs them: the session's frames while VR runs (each calls
// Module._cw_web_step), else the main loop's (one a browser animation frame).
const frames = (page, n) => page.evaluate((count) => new Promise((resolve) => {
    let left = count;
    if (!Module.citywalkXR.running()) {
        const tick = () => (--left > 0 ? requestAnimationFrame(tick) : resolve());
        requestAnimationFrame(tick);
        return;
    }
    const step = Module._cw_web_step;
    Module._cw_web_step = function () {
        step();
        if (--left === 0) { Module._cw_web_step = step; resolve(); }
    };
}), n);

// Right after the next game frame (the drawing buffer is only kept until the browser shows it):
// each eye's half of the canvas as a grid of colours, and the means of its top and bottom bands.
const kGrid = [48, 36];
function eyes(page) {
    return page.evaluate((grid) => new Promise((resolve) => {
        const step = Module._cw_web_step;
        Module._cw_web_step = function () {
            step();
            Module._cw_web_step = step;
            const c = Module.canvas, w = c.width, h = c.height;
            const copy = document.createElement('canvas');
            copy.width = w, copy.height = h;
            const g = copy.getContext('2d');
            g.drawImage(c, 0, 0);
            const half = Math.floor(w / 2);
            const eye = (x0) => {
                const d = g.getImageData(x0, 0, half, h).data;
                const at = (x, y) => { const i = (y * half + x) * 4; return [d[i], d[i + 1], d[i + 2]]; };
                const cells = [];
                for (let j = 0; j < grid[1]; ++j)
                    for (let i = 0; i < grid[0]; ++i)
                        cells.push(at(Math.floor((i + 0.5) * half / grid[0]), Math.floor((j + 0.5) * h / grid[1])));
                const band = (y0, y1) => {
                    const sum = [0, 0, 0];
                    let n = 0;
                    for (let y = Math.floor(h * y0); y < Math.floor(h * y1); y += 4)
                        for (let x = Math.floor(half * 0.2); x < Math.floor(half * 0.8); x += 4, ++n)
                            at(x, y).forEach((v, k) => { sum[k] += v; });
                    return sum.map((s) => Math.round(s / n));
                };
                return { cells, top: band(0.12, 0.22), bottom: band(0.8, 0.9) };
            };
            resolve({ width: w, height: h, left: eye(0), right: eye(half) });
        };
    }), kGrid);
}
const distance = (a, b) => Math.hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
// The mean colour distance of two grids, cell by cell.
const gridDifference = (a, b) => a.cells.reduce((s, c, i) => s + distance(c, b.cells[i]), 0) / a.cells.length;

describe('WebXR', () => {
    let browser, server;
    before(async () => {
        browser = await launchBrowser();
        server = await startServer({ isolation: true });
    });
    after(async () => {
        await server?.close();
        await browser?.close();
    });

    test('without WebXR the page says the game stays on the screen', async () => {
        const page = await openGame(withHeadset(browser, false), server.url + '?scene=IstZustand');
        await page.waitForFunction(() => document.getElementById('notice').textContent !== '', { timeout: 10000 });
        assert.equal(await page.$eval('#notice', (e) => e.textContent),
                     'WebXR ist in diesem Browser nicht verfügbar – citywalk läuft am Bildschirm.');
        assert.equal(await page.$eval('#vr-button', (e) => getComputedStyle(e).display), 'none');
        await page.close();
    });

    describe('in the emulated headset', () => {
        let page;
        before(async () => {
            page = await openGame(withHeadset(browser, true), server.url + '?scene=IstZustand');
            await page.waitForFunction(() => Module.UTF8ToString(Module._cw_web_scene()) === 'IstZustand',
                                       { timeout: 120000, polling: 100 });
            // The start position puts the rig on the sidewalk after a second.
            await frames(page, 90);
        });
        after(async () => { await page?.close(); });

        test('"In VR ansehen" enters VR and both eyes show the district', async (t) => {
            await page.waitForSelector('#vr-button', { visible: true, timeout: 10000 });
            assert.equal(await page.$eval('#vr-button', (e) => e.textContent), 'In VR ansehen');
            await page.click('#vr-button');
            await page.waitForFunction(() => Module.citywalkXR.running(), { timeout: 10000 });
            await frames(page, 10);
            const seen = await eyes(page);
            t.diagnostic(`canvas ${seen.width}x${seen.height}; left sky ${seen.left.top} ground ${seen.left.bottom}; ` +
                         `right sky ${seen.right.top} ground ${seen.right.bottom}; ` +
                         `eyes apart ${gridDifference(seen.left, seen.right).toFixed(2)}`);
            for (const eye of [seen.left, seen.right]) {
                assert.ok(distance(eye.top, kClear) > 30, `an eye's top is the clear colour ${eye.top}`);
                assert.ok(distance(eye.bottom, kClear) > 30, `an eye's bottom is the clear colour ${eye.bottom}`);
                // Sky above (blue over red), ground below.
                assert.ok(eye.top[2] > eye.top[0], `the top is no sky: ${eye.top}`);
                assert.ok(distance(eye.top, eye.bottom) > 30, `sky ${eye.top} and ground ${eye.bottom} alike`);
            }
            const apart = gridDifference(seen.left, seen.right);
            assert.ok(apart > 1, `the eyes see the same picture (${apart})`);
            assert.ok(apart < 40, `the eyes see different places (${apart})`);
            // local-floor: the headset's 1.6 m over the street are the eye height, the rig's own
            // camera height does not add.
            const eye = positionOf(await describeObject(page, kCameraPath));
            t.diagnostic(`eye at ${eye}`);
            assert.ok(Math.abs(eye[1] - 1.6) < 0.1, `the eye is ${eye[1]} m high, not the headset's 1.6 m`);
        });

        test('turning the head turns the view', async (t) => {
            const ahead = await eyes(page);
            // 90 degrees to the left about up.
            await page.evaluate(() => xrDevice.quaternion.set(0, Math.SQRT1_2, 0, Math.SQRT1_2));
            await frames(page, 3);
            const turned = await eyes(page);
            await page.evaluate(() => xrDevice.quaternion.set(0, 0, 0, 1));
            await frames(page, 3);
            const back = await eyes(page);
            const moved = gridDifference(ahead.left, turned.left), still = gridDifference(ahead.left, back.left);
            t.diagnostic(`turned ${moved.toFixed(2)}, back ${still.toFixed(2)}`);
            assert.ok(moved > 20, `the view did not turn with the head (${moved})`);
            assert.ok(still < moved / 2, `the view did not come back with the head (${still} of ${moved})`);
        });

        test('the left stick walks the rig and A in the counting zone takes the counting rig', async (t) => {
            const start = positionOf(await describeObject(page, '/XR Origin'));
            // Forward on the gamepad's stick is -y.
            await page.evaluate(() => xrDevice.controllers.left.updateAxes('thumbstick', 0, -1));
            await frames(page, 40);
            await page.evaluate(() => xrDevice.controllers.left.updateAxes('thumbstick', 0, 0));
            await frames(page, 3);
            const walked = positionOf(await describeObject(page, '/XR Origin'));
            t.diagnostic(`walked from ${start} to ${walked}`);
            assert.ok(walked[2] - start[2] > 0.3, `the stick did not walk ahead: ${start} to ${walked}`);
            assert.ok(Math.abs(walked[0] - start[0]) < 0.1, `the stick walked sideways: ${start} to ${walked}`);

            assert.equal(await runLine(page, 'place "/XR Origin" 478 0 247'), 0);
            await frames(page, 3);
            assert.match(await describeObject(page, '/Zaehl Rig'), /active=False/);
            await page.evaluate(() => xrDevice.controllers.right.updateButtonValue('a-button', 1));
            await frames(page, 3);
            await page.evaluate(() => xrDevice.controllers.right.updateButtonValue('a-button', 0));
            await frames(page, 3);
            assert.match(await describeObject(page, '/Zaehl Rig'), /active=True/);
            assert.match(await describeObject(page, '/XR Origin'), /active=False/);
        });

        test('ending the session brings the flat view back', async () => {
            await page.evaluate(() => xrDevice.activeSession.end());
            await page.waitForFunction(() => !Module.citywalkXR.running(), { timeout: 10000 });
            // The main loop runs again and draws the window's own view into the page's canvas.
            await frames(page, 3);
            assert.equal(await page.$eval('#vr-button', (e) => e.textContent), 'In VR ansehen');
            const flat = await page.evaluate(() => {
                Module._cw_web_step();
                const c = Module.canvas, copy = document.createElement('canvas');
                copy.width = c.width, copy.height = c.height;
                const g = copy.getContext('2d');
                g.drawImage(c, 0, 0);
                const d = g.getImageData(0, Math.round(c.height * 0.05), c.width, Math.round(c.height * 0.1)).data, sum = [0, 0, 0];
                for (let i = 0; i < d.length; i += 4) for (let k = 0; k < 3; ++k) sum[k] += d[i + k];
                return { width: c.width, height: c.height, top: sum.map((v) => Math.round(v / (d.length / 4))) };
            });
            assert.deepEqual([flat.width, flat.height], [1280, 720]);
            assert.ok(distance(flat.top, kClear) > 30, `the flat view's top is the clear colour ${flat.top}`);
        });
    });
});
