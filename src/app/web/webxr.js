// citywalk's WebXR frames, linked into the game as an emscripten --js-library (docs/web.md, "VR").
// Module.citywalkXR.enter(session) takes an immersive session the page asked for
// (webxr_page.js): it makes the game's WebGL 2 context XR-compatible, gives the session a layer
// on it and a reference space (local-floor, else local), pauses emscripten's main loop and runs
// one game frame (Module._cw_web_step) from each of the session's animation frames, after writing
// the viewer's pose, the eyes, the layer's framebuffer and the controllers into the struct the game
// owns (src/app/web/web_xr.cpp, WebXrFrame: its address comes through cw_webxr_init). When the
// session ends the main loop runs again.
var LibraryCitywalkXR = {
  $CitywalkXR__deps: ['$GL', '$Browser'],
  $CitywalkXR__postset: 'Module["citywalkXR"] = CitywalkXR;',
  $CitywalkXR: {
    // WebXrFrame's fields, in 4-byte words from its start (web_xr.cpp holds the layout).
    RUNNING: 0, FLOOR_LEVEL: 1, FRAMEBUFFER: 2, VIEW_COUNT: 3, HEAD_VALID: 4, HEAD: 5,
    VIEWS: 12, VIEW_WORDS: 27, VIEW_POSE: 4, VIEW_PROJECTION: 11,
    HANDS: 66, HAND_WORDS: 16, HAND_AIM_VALID: 1, HAND_AIM: 2, HAND_BUTTONS: 9, HAND_STICK: 14,
    // The xr-standard gamepad's buttons the game reads, in WebXrButton's order: trigger, squeeze,
    // thumbstick press, A/X, B/Y.
    GAMEPAD_BUTTONS: [0, 1, 3, 4, 5],

    frame: 0,          // the struct's address (0 until the game has set up)
    session: null,
    space: null,
    floorLevel: false,
    layer: null,
    framebuffer: null, // the layer's WebGLFramebuffer, and its id in GL.framebuffers
    framebufferId: 0,
    onEnd: null,       // called after a session has ended (the page shows the flat view again)
    stepFailed: null,  // the last frame's exception, if one stopped a frame

    ready: function () { return CitywalkXR.frame !== 0 && !!(GL.currentContext && GL.currentContext.GLctx); },
    running: function () { return CitywalkXR.session !== null; },

    enter: async function (session) {
      if (!CitywalkXR.ready()) throw new Error('the game is not running yet');
      if (CitywalkXR.session) throw new Error('a session is running already');
      const gl = GL.currentContext.GLctx;
      try {
        await gl.makeXRCompatible();
        const layer = new XRWebGLLayer(session, gl);
        session.updateRenderState({ baseLayer: layer });
        let space = null, floor = true;
        try {
          space = await session.requestReferenceSpace('local-floor');
        } catch (e) {
          // Without a floor-level space the rig's authored eye height stays and the head moves from there.
          floor = false;
          space = await session.requestReferenceSpace('local');
        }
        CitywalkXR.session = session;
        CitywalkXR.space = space;
        CitywalkXR.floorLevel = floor;
        CitywalkXR.layer = layer;
      } catch (e) {
        session.end().catch(function () {});
        throw e;
      }
      session.addEventListener('end', CitywalkXR.ended);
      Module.pauseMainLoop();
      session.requestAnimationFrame(CitywalkXR.onFrame);
      return { floorLevel: CitywalkXR.floorLevel };
    },

    // The layer's framebuffer under an id the game's GL calls take (0: the default framebuffer,
    // which a layer that draws into the canvas has).
    framebufferIdOf: function (fb) {
      if (!fb) return 0;
      if (fb !== CitywalkXR.framebuffer) {
        CitywalkXR.releaseFramebuffer();
        const id = GL.getNewId(GL.framebuffers);
        fb.name = id;
        GL.framebuffers[id] = fb;
        CitywalkXR.framebuffer = fb;
        CitywalkXR.framebufferId = id;
      }
      return CitywalkXR.framebufferId;
    },
    releaseFramebuffer: function () {
      if (CitywalkXR.framebufferId) GL.framebuffers[CitywalkXR.framebufferId] = null;
      CitywalkXR.framebuffer = null;
      CitywalkXR.framebufferId = 0;
    },

    writePose: function (f32, at, transform) {
      const p = transform.position, q = transform.orientation;
      f32[at] = p.x; f32[at + 1] = p.y; f32[at + 2] = p.z;
      f32[at + 3] = q.x; f32[at + 4] = q.y; f32[at + 5] = q.z; f32[at + 6] = q.w;
    },

    onFrame: function (time, xrFrame) {
      const X = CitywalkXR, session = xrFrame.session;
      if (session !== X.session) return;
      // The game has quit (its loop is over): the headset is let go.
      if (!Browser.mainLoop.func) {
        session.end().catch(function () {});
        return;
      }
      session.requestAnimationFrame(X.onFrame);
      const base = X.frame >> 2, i32 = HEAP32, f32 = HEAPF32;
      i32[base + X.RUNNING] = 1;
      i32[base + X.FLOOR_LEVEL] = X.floorLevel ? 1 : 0;
      const layer = session.renderState.baseLayer || X.layer;
      i32[base + X.FRAMEBUFFER] = X.framebufferIdOf(layer.framebuffer);
      const pose = xrFrame.getViewerPose(X.space);
      let views = 0;
      if (pose) {
        X.writePose(f32, base + X.HEAD, pose.transform);
        for (const view of pose.views) {
          if (views === 2) break;
          const vp = layer.getViewport(view);
          if (!vp) continue;
          const at = base + X.VIEWS + views * X.VIEW_WORDS;
          i32[at] = vp.x; i32[at + 1] = vp.y; i32[at + 2] = vp.width; i32[at + 3] = vp.height;
          X.writePose(f32, at + X.VIEW_POSE, view.transform);
          f32.set(view.projectionMatrix, at + X.VIEW_PROJECTION);
          ++views;
        }
      }
      i32[base + X.HEAD_VALID] = pose ? 1 : 0;
      i32[base + X.VIEW_COUNT] = views;
      for (let h = 0; h < 2; ++h) i32[base + X.HANDS + h * X.HAND_WORDS] = 0;
      for (const source of session.inputSources) {
        const h = source.handedness === 'left' ? 0 : source.handedness === 'right' ? 1 : -1;
        const pad = source.gamepad;
        if (h < 0 || !pad) continue;
        const at = base + X.HANDS + h * X.HAND_WORDS;
        i32[at] = 1;
        const aim = source.targetRaySpace ? xrFrame.getPose(source.targetRaySpace, X.space) : null;
        i32[at + X.HAND_AIM_VALID] = aim ? 1 : 0;
        if (aim) X.writePose(f32, at + X.HAND_AIM, aim.transform);
        for (let b = 0; b < X.GAMEPAD_BUTTONS.length; ++b) {
          const button = pad.buttons[X.GAMEPAD_BUTTONS[b]];
          f32[at + X.HAND_BUTTONS + b] = button ? Math.max(button.value || 0, button.pressed ? 1 : 0) : 0;
        }
        // The gamepad's y counts down; the game's stick counts up.
        f32[at + X.HAND_STICK] = pad.axes.length > 3 ? pad.axes[2] : 0;
        f32[at + X.HAND_STICK + 1] = pad.axes.length > 3 ? -pad.axes[3] : 0;
      }
      try {
        Module._cw_web_step();
      } catch (e) {
        X.stepFailed = e;
        throw e;
      }
    },

    ended: function () {
      const X = CitywalkXR;
      if (!X.session) return;
      X.session.removeEventListener('end', X.ended);
      X.session = X.space = X.layer = null;
      X.releaseFramebuffer();
      if (X.frame) {
        HEAP32[(X.frame >> 2) + X.RUNNING] = 0;
        HEAP32[(X.frame >> 2) + X.VIEW_COUNT] = 0;
      }
      if (Browser.mainLoop.func) Module.resumeMainLoop();
      if (X.onEnd) X.onEnd();
    },
  },

  cw_webxr_init__deps: ['$CitywalkXR'],
  cw_webxr_init: function (frame, size) {
    CitywalkXR.frame = frame;
  },
};

mergeInto(LibraryManager.library, LibraryCitywalkXR);
