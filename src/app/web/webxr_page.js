// The page's WebXR part (docs/web.md, "VR"): where the browser offers immersive VR, the button
// "In VR ansehen" shows once the game runs; a click asks for the session and hands it to the
// game's frames (Module.citywalkXR, src/app/web/webxr.js). Elsewhere one line says the game stays
// on the screen. window.citywalk.enterVR() is what the button does (for the browser tests).
"use strict";
(function () {
  const button = document.getElementById('vr-button');
  const notice = document.getElementById('notice');
  const kUnavailable = 'WebXR ist in diesem Browser nicht verfügbar – citywalk läuft am Bildschirm.';

  function say(text) {
    if (!notice) return;
    notice.style.display = text ? 'block' : 'none';
    notice.textContent = text;
  }

  async function immersiveSupported() {
    if (!navigator.xr || typeof navigator.xr.isSessionSupported !== 'function') return false;
    try {
      return await navigator.xr.isSessionSupported('immersive-vr');
    } catch (e) {
      return false;
    }
  }

  let entering = false;
  async function enterVR() {
    const xr = window.Module && window.Module.citywalkXR;
    if (!xr || !xr.ready()) throw new Error('citywalk läuft noch nicht');
    if (xr.running() || entering) return;
    entering = true;
    try {
      // Floor level where the headset has it; otherwise the rig's own eye height.
      const session = await navigator.xr.requestSession('immersive-vr', { optionalFeatures: ['local-floor'] });
      xr.onEnd = function () {
        if (button) button.textContent = 'In VR ansehen';
        say('');
      };
      await xr.enter(session);
      if (button) button.textContent = 'VR läuft …';
    } catch (e) {
      say('VR konnte nicht gestartet werden: ' + (e && e.message ? e.message : e));
      throw e;
    } finally {
      entering = false;
    }
  }

  async function offerVR() {
    if (!(await immersiveSupported())) {
      say(kUnavailable);
      return;
    }
    if (!button) return;
    button.style.display = 'inline-block';
    button.addEventListener('click', function () { enterVR().catch(function () {}); });
  }

  window.citywalk = window.citywalk || {};
  window.citywalk.enterVR = enterVR;

  // The page calls citywalkReady() once the game runs (or has already: then at once).
  if (window.citywalk.started) {
    offerVR();
  } else {
    const before = window.citywalkReady;
    window.citywalkReady = function () {
      if (typeof before === 'function') before();
      offerVR();
    };
  }
})();
