/*
 * Holds the browser side of the server as text inside the program: markup, style sheet and script
 * are three raw string constants, each handed out by one accessor. The markup loads the other two
 * by their paths, and all three are tied together by element ids and class names, so a renamed one
 * has to change everywhere it is used. In the page, the script sends each change to the server
 * together with the current problem and redraws form, results and pictures from the answer.
 * Opening, saving, jobs and comparisons pass through the same fetch helper.
 */
#include "app/serve/page_assets.h"

namespace tolvan::app::serve {

namespace {

// The static frame of the page. The selects for templates and files, the form, the results and the
// pictures start empty and are filled by the script, which looks elements up by id without testing
// for null, so a removed id breaks the step that uses it. Some option values are part of the
// protocol: the job kinds must match both the script's jobHelp table and the names that prepare
// accepts, and the objective and unit values are sent to the server as they stand. The empty
// sandbox attribute keeps scripts in the comparison report from running.
constexpr std::string_view kHtml = R"PAGE(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>tolvan serve</title>
<link rel="stylesheet" href="/page.css">
<script src="/page.js" defer></script>
</head>
<body>
<header>
<h1>tolvan serve</h1>
<p>Problems of the folder <code id="folder"></code></p>
</header>
<main>
<section aria-labelledby="problem-heading" class="bar">
<h2 id="problem-heading">Problem</h2>
<div class="row">
<label for="template">New problem of the shape</label>
<select id="template"></select>
<button type="button" id="new">New</button>
</div>
<div class="row">
<label for="open-name">Open a problem of the folder</label>
<select id="open-name"></select>
<button type="button" id="open">Open</button>
</div>
<div class="row">
<label for="save-name">Save as</label>
<input id="save-name" type="text" value="design.toml" aria-describedby="save-help">
<span id="save-help" class="help">a name in the folder ending in .toml (readable) or .DAT (fixed columns)</span>
<button type="button" id="save">Save</button>
</div>
<p id="status" role="status" aria-live="polite"></p>
</section>
<div class="columns">
<section aria-labelledby="inputs-heading" class="inputs">
<h2 id="inputs-heading">Inputs <span id="shape" class="shape"></span></h2>
<p class="help">Each field with its unit, meaning and typical range; the results follow as you type.</p>
<p id="summary" aria-live="polite"></p>
<form id="form" autocomplete="off"></form>
</section>
<section aria-labelledby="results-heading" class="results">
<h2 id="results-heading">Results</h2>
<p><label for="units">Results in</label>
<select id="units"><option value="customary">customary units (in., $/SY)</option><option value="si">SI (mm, $/m²)</option></select>
<span class="help">each figure the customary result converted; the inputs stay in their own units</span></p>
<div id="result-status" role="status" aria-live="polite"></div>
<div id="result"></div>
<div id="findings"></div>
<h3>Pictures</h3>
<figure id="pic-section" class="picture"></figure>
<figure id="pic-serviceability" class="picture"></figure>
<figure id="pic-costs" class="picture"></figure>
<h3>Files</h3>
<div class="row">
<button type="button" id="download-report">Download the TOLVAN1A report (TOLVAN1P.DAT)</button>
<button type="button" id="download-fixed">Download the fixed-column file</button>
<button type="button" id="download-toml">Download the TOML problem</button>
</div>
</section>
</div>
<section aria-labelledby="alt-heading">
<h2 id="alt-heading">Alternatives</h2>
<div class="row">
<label for="alt-name">Name of this alternative</label>
<input id="alt-name" type="text" value="alternative 1">
<button type="button" id="alt-keep">Keep as an alternative</button>
<button type="button" id="alt-compare">Compare the alternatives</button>
<button type="button" id="alt-clear">Forget the alternatives</button>
</div>
<ol id="alt-list"></ol>
<iframe id="alt-page" title="The alternatives side by side" sandbox="" hidden></iframe>
</section>
<section aria-labelledby="job-heading">
<h2 id="job-heading">Sweep, Monte Carlo, least-cost design</h2>
<div class="row">
<label for="job-kind">Kind</label>
<select id="job-kind">
<option value="montecarlo">Monte Carlo</option>
<option value="sweep">sweep</option>
<option value="optimise">least-cost design</option>
</select>
</div>
<div class="row">
<label for="job-lines" id="job-lines-label">Inputs drawn, one a line</label>
<textarea id="job-lines" rows="3" cols="50" aria-describedby="job-help">RELIAB=normal(90,2)</textarea>
<span id="job-help" class="help"></span>
</div>
<div class="row" id="job-samples-row">
<label for="job-samples">Samples</label>
<input id="job-samples" type="text" inputmode="numeric" value="1000">
</div>
<div class="row" id="job-objective-row">
<label for="job-objective">Objective</label>
<select id="job-objective"><option value="total">total net present value</option><option value="initial">initial construction cost</option></select>
</div>
<div class="row">
<button type="button" id="job-start">Start</button>
<button type="button" id="job-cancel" disabled>Cancel</button>
<label for="job-progress">Progress</label>
<progress id="job-progress" max="1" value="0"></progress>
<span id="job-status" role="status" aria-live="polite"></span>
</div>
<div id="job-result"></div>
</section>
</main>
</body>
</html>
)PAGE";

constexpr std::string_view kStyle = R"PAGE(
body { font-family: system-ui, sans-serif; margin: 0 1rem 2rem; line-height: 1.4; color: #111; background: #fff; }
h1 { font-size: 1.5rem; margin: 0.5rem 0 0; }
h2 { font-size: 1.2rem; border-bottom: 1px solid #999; margin-top: 1.2rem; }
h3 { font-size: 1.05rem; }
.row[hidden] { display: none; }
.row { display: flex; flex-wrap: wrap; gap: 0.4rem 0.8rem; align-items: center; margin: 0.4rem 0; }
.columns { display: flex; flex-wrap: wrap; gap: 1.5rem; }
.inputs { flex: 1 1 30rem; min-width: 0; }
.results { flex: 1 1 30rem; min-width: 0; }
fieldset { border: 1px solid #bbb; margin: 0.6rem 0; padding: 0.3rem 0.7rem; }
legend { font-weight: 600; }
.field { display: grid; grid-template-columns: minmax(8rem, 14rem) minmax(6rem, 10rem) auto; gap: 0.1rem 0.6rem; margin: 0.35rem 0; align-items: baseline; }
.field label { font-weight: 600; }
.field .meaning, .field .warn { grid-column: 1 / -1; }
.help, .meaning { color: #444; font-size: 0.9rem; }
.unit { color: #333; }
.warn { color: #8a1c00; font-size: 0.9rem; }
.warn:empty { display: none; }
input[type=text], select, textarea { font: inherit; padding: 0.15rem 0.3rem; border: 1px solid #666; max-width: 100%; }
input[aria-invalid=true] { border: 2px solid #b00020; }
button { font: inherit; padding: 0.2rem 0.7rem; }
:focus-visible { outline: 3px solid #0b57d0; outline-offset: 2px; }
table { border-collapse: collapse; margin: 0.4rem 0; }
th, td { border: 1px solid #bbb; padding: 0.15rem 0.5rem; text-align: left; }
td.num { text-align: right; font-variant-numeric: tabular-nums; }
.picture svg { max-width: 100%; height: auto; }
.picture { margin: 0.5rem 0; }
.failure { color: #8a1c00; white-space: pre-wrap; }
.finding { border-left: 4px solid #b35c00; padding-left: 0.5rem; margin: 0.3rem 0; }
.finding.unacceptable { border-left-color: #b00020; font-weight: 600; }
iframe { width: 100%; height: 40rem; border: 1px solid #999; }
input.text { width: 100%; box-sizing: border-box; }
.field.wide { grid-template-columns: minmax(8rem, 14rem) minmax(6rem, 1fr); }
#summary { position: sticky; top: 0; background: #f4f6fa; border: 1px solid #ccd; padding: 0.3rem 0.6rem; z-index: 1; }
@media (min-width: 62rem) {
  .results { position: sticky; top: 0; align-self: flex-start; max-height: 100vh; overflow-y: auto; }
}
.shape { font-weight: normal; color: #444; }
progress { width: 12rem; }
)PAGE";

// The core is the pair dirty and send. Typing stores the text under the input's name and restarts
// a 250 ms timer; send posts the collected changes on top of problem.fixed. Only one edit is under
// way at a time, because two edits built on the same text would each lack the other's change.
// After the answer a name leaves dirty only if its text is still the one sent: with 90 sent and
// 905 typed meanwhile, 905 stays and goes out next. Text that is not a number is flagged and waits
// for the next key.
constexpr std::string_view kScript = R"PAGE('use strict';
// The page of tolvan serve: a form over the inputs of the problem's shape.
// Each change goes to POST /api/edit with the problem's fixed-column text;
// the answer is the problem after the change, its result, warnings and
// pictures. The token is the page's cookie (HttpOnly): fetch sends it.
(function () {
  const $ = (id) => document.getElementById(id);
  const meta = new Map();      // input name -> its description (GET /api/inputs)
  let problem = null;          // the last answer of /api/edit
  let names = [];              // the inputs of the form, in order
  const dirty = new Map();     // name -> the text typed, not yet sent
  let timer = null, inflight = false;
  const alternatives = [];
  let job = null;
  let units = 'customary';     // of the results and pictures: 'customary' or 'si'


  function status(text) { $('status').textContent = text; }

  async function api(method, path, body, type) {
    const init = { method, headers: {}, credentials: 'same-origin' };
    if (body !== undefined) {
      init.body = typeof body === 'string' ? body : JSON.stringify(body);
      init.headers['Content-Type'] = type || (typeof body === 'string' ? 'text/plain' : 'application/json');
    }
    const res = await fetch(path, init);
    const ctype = res.headers.get('Content-Type') || '';
    const data = ctype.startsWith('application/json') ? await res.json() : await res.text();
    if (!res.ok) throw new Error(data && data.error ? data.error : String(res.status));
    return data;
  }

  function el(tag, attrs, text) {
    const e = document.createElement(tag);
    for (const [k, v] of Object.entries(attrs || {})) e.setAttribute(k, v);
    if (text !== undefined) e.textContent = text;
    return e;
  }

  function fieldId(name) { return 'f-' + name; }

  function buildForm() {
    const form = $('form');
    const focused = document.activeElement ? document.activeElement.id : null;
    form.replaceChildren();
    let group = null, fs = null;
    for (const name of names) {
      const m = meta.get(name);
      if (!m) continue;
      if (m.group !== group) {
        group = m.group;
        fs = el('fieldset', { id: 'g-' + group.replace(/ /g, '-') });
        fs.append(el('legend', {}, group));
        form.append(fs);
      }
      const row = el('div', { class: 'field' });
      const id = fieldId(name);
      const label = el('label', { for: id }, name);
      const input = el('input', { type: 'text', id, name, 'aria-describedby': 'm-' + name + ' w-' + name,
                                  spellcheck: 'false' });
      if (m.kind === 'real' || m.kind === 'integer') input.setAttribute('inputmode', 'decimal');
      if (m.kind === 'text') { input.className = 'text'; row.className = 'field wide'; }
      let unit = m.unit || '';
      const help = [];
      if (m.typical) help.push('typical ' + m.typical[0] + ' to ' + m.typical[1] + (unit ? ' ' + unit : ''));
      if (m.si_unit && m.si_unit !== m.unit) unit += ' (SI: ' + m.si_unit + ')';
      if (m.codes) help.push(m.code_meanings || 'codes: ' + m.codes.join(', '));
      if (m.toml_key) help.push('TOML key ' + m.toml_key);
      help.push('columns ' + m.columns[0] + '-' + m.columns[1]);
      row.append(label, input, el('span', { class: 'unit' }, unit));
      row.append(el('div', { class: 'meaning', id: 'm-' + name }, m.meaning + ' (' + help.join('; ') + ')'));
      row.append(el('div', { class: 'warn', id: 'w-' + name, 'aria-live': 'polite' }));
      input.addEventListener('input', () => { dirty.set(name, input.value); schedule(); });
      fs.append(row);
    }
    if (focused && $(focused)) $(focused).focus();
  }

  function fill(answer) {
    problem = answer;
    const newNames = answer.inputs.map((i) => i.name);
    if (newNames.join(' ') !== names.join(' ')) { names = newNames; buildForm(); }
    $('shape').textContent = '(' + answer.shape + ')';
    for (const i of answer.inputs) {
      const input = $(fieldId(i.name));
      if (!input || dirty.has(i.name)) continue;
      const v = i.value === null ? '' : String(i.value);
      if (input.value !== v && document.activeElement !== input) input.value = v;
    }
    for (const w of document.querySelectorAll('.warn')) w.textContent = '';
    for (const input of document.querySelectorAll('#form input')) input.removeAttribute('aria-invalid');
    const general = [];
    for (const w of answer.warnings.concat(answer.refused)) {
      const box = w.field ? $('w-' + w.field) : null;
      if (box) {
        box.textContent = (box.textContent ? box.textContent + ' ' : '') + w.line;
        $(fieldId(w.field)).setAttribute('aria-invalid', 'true');
      } else general.push(w.line);
    }
    showResult(answer.result, general);
    $('pic-section').innerHTML = answer.pictures.section;
    $('pic-serviceability').innerHTML = answer.pictures.serviceability;
    $('pic-costs').innerHTML = answer.pictures.costs;
  }

  function fmt(v) { return v === undefined || v === null ? '' : String(v); }

  function table(caption, head, rows) {
    const t = el('table');
    t.append(el('caption', {}, caption));
    const tr = el('tr');
    for (const h of head) tr.append(el('th', { scope: 'col' }, h));
    t.append(tr);
    for (const r of rows) {
      const row = el('tr');
      r.forEach((c, k) => {
        const td = el(k === 0 ? 'th' : 'td', k === 0 ? { scope: 'row' } : { class: 'num' }, fmt(c.text !== undefined ? c.text : c));
        if (c.id) td.id = c.id;
        row.append(td);
      });
      t.append(row);
    }
    return t;
  }

  function showResult(r, general) {
    const box = $('result');
    box.replaceChildren();
    $('result-status').textContent = 'status: ' + r.status;
    const sum = [r.status === 'ok' ? 'solved' : r.status === 'review' ? 'solved, findings to review'
                 : r.status === 'unacceptable' ? 'solved, UNACCEPTABLE' : r.status];
    // The keys and units of the answer: thickness_in and costs_per_sy, or in
    // SI thickness_mm and costs_per_m2.
    const si = r.costs_per_m2 !== undefined || (r.layers && r.layers.length && r.layers[0].thickness_mm !== undefined);
    const len = si ? 'mm' : 'in.', money = si ? '$/m²' : '$/SY';
    const th = (x) => (si ? x.thickness_mm : x.thickness_in);
    const costs = si ? r.costs_per_m2 : r.costs_per_sy;
    if (r.layers && r.layers.length) sum.push('layers ' + r.layers.map(th).join(', ') + ' ' + len);
    if (r.slab) sum.push('slab ' + th(r.slab) + ' ' + len);
    if (costs) sum.push('total net present value ' + costs.TNPV + ' ' + money);
    if (Array.isArray(r.findings) && r.findings.length) sum.push(r.findings.length + ' findings');
    $('summary').textContent = sum.join('; ');
    if (general.length) box.append(el('div', { class: 'failure', id: 'general-warnings' }, general.join('\n')));
    if (!costs) {
      box.append(el('div', { class: 'failure', id: 'failure' }, r.message));
    } else {
      if (r.layers && r.layers.length)
        box.append(table('Layers', ['layer', 'thickness (' + len + ')', 'SN required', 'SN'],
          r.layers.map((l, k) => [l.description, { text: th(l), id: 'res-layer-' + (k + 1) },
                                   l.structural_number_required, l.structural_number])));
      if (r.slab)
        box.append(table('Slab and subbase', ['part', 'type', 'thickness (' + len + ')'],
          [['slab', r.slab.type, { text: th(r.slab), id: 'res-slab' }],
           ['subbase', r.subbase.type, { text: th(r.subbase), id: 'res-subbase' }]]));
      if (r.overlays && r.overlays.length)
        box.append(table('Overlays', ['overlay', 'type', 'thickness (' + len + ')', 'year placed', 'life (years)'],
          r.overlays.map((o, k) => ['overlay ' + (k + 1) + ' (' + o.kind + ')', o.type,
                                    { text: th(o), id: 'res-overlay-' + (k + 1) }, o.year_placed, o.life_years])));
      const c = costs;
      box.append(table('Costs (' + money + ', present worth)', ['cost', 'value'],
        Object.keys(c).map((k) => [k, k === 'TNPV' ? { text: c[k], id: 'res-tnpv' } : c[k]])));
    }
    const f = $('findings');
    f.replaceChildren();
    if (Array.isArray(r.findings) && r.findings.length) {
      f.append(el('h3', {}, 'Findings'));
      for (const x of r.findings) {
        const text = typeof x === 'string' ? x : [x.severity, x.code, x.message || x.text].filter(Boolean).join(': ');
        f.append(el('p', { class: 'finding ' + (x.severity || '') }, text));
      }
    }
  }

  // The page is busy while a change waits to be sent or is under way
  // (body data-busy, for whoever waits on the page).
  function busy() {
    document.body.dataset.busy = inflight || timer !== null || dirty.size > 0 ? 'yes' : 'no';
  }

  function schedule() {
    clearTimeout(timer);
    timer = setTimeout(() => { timer = null; send(); }, 250);
    busy();
  }

  // Resolves once every change typed so far is sent and answered.
  async function settle() {
    for (let i = 0; i < 200 && (inflight || dirty.size > 0); ++i) {
      if (!inflight) { clearTimeout(timer); timer = null; await send(); }
      else await new Promise((r) => setTimeout(r, 50));
    }
  }

  async function send() {
    if (inflight || !problem) { if (!problem) return; schedule(); return; }
    if (dirty.size === 0) { busy(); return; }
    const set = [];
    for (const [name, text] of dirty) {
      const m = meta.get(name);
      if (m && (m.kind === 'real' || m.kind === 'integer')) {
        const v = Number(text.trim());
        if (text.trim() === '' || !Number.isFinite(v)) {
          $('w-' + name).textContent = 'not a number';
          $(fieldId(name)).setAttribute('aria-invalid', 'true');
          continue;
        }
        set.push({ name, value: v });
      } else set.push({ name, text });
    }
    if (set.length === 0) {
      for (const name of [...dirty.keys()]) dirty.delete(name);
      busy();
      return;
    }
    const sent = new Map(dirty);
    inflight = true;
    busy();
    try {
      const answer = await api('POST', '/api/edit', { problem: problem.fixed, format: 'fixed', set, units });
      for (const [name, text] of sent) if (dirty.get(name) === text) dirty.delete(name);
      fill(answer);
    } catch (e) {
      status('The change could not be made: ' + e.message);
    } finally {
      inflight = false;
    }
    // What could not be sent (not a number) waits for the next key.
    for (const [name, text] of sent) if (!set.some((c) => c.name === name) && dirty.get(name) === text) dirty.delete(name);
    if (dirty.size) schedule();
    busy();
  }

  async function load(body) {
    dirty.clear();
    fill(await api('POST', '/api/edit', Object.assign({ units }, body)));
    busy();
  }

  // The results and pictures in the units chosen: the problem as it stands
  // (every change typed sent first) answered again.
  async function changeUnits() {
    units = $('units').value;
    await settle();
    if (!problem) return;
    inflight = true;
    busy();
    try {
      const name = problem.result && problem.result.input;
      await load(Object.assign({ problem: problem.fixed, format: 'fixed' }, name ? { name } : {}));
    } finally {
      inflight = false;
      busy();
    }
  }

  function download(name, text) {
    const a = el('a', { download: name, href: URL.createObjectURL(new Blob([text], { type: 'application/octet-stream' })) });
    document.body.append(a);
    a.click();
    a.remove();
  }

  async function refreshList(select) {
    const list = await api('GET', '/api/problems');
    $('folder').textContent = list.folder;
    const s = $('open-name');
    s.replaceChildren();
    for (const n of list.problems) s.append(el('option', { value: n }, n));
    if (select) s.value = select;
  }

  async function save() {
    const name = $('save-name').value.trim();
    if (!problem) return;
    await settle();
    const text = /\.toml$/.test(name) ? problem.toml : problem.fixed;
    try {
      await api('PUT', '/api/problems/' + encodeURIComponent(name), text, 'text/plain');
      status('Saved ' + name + '.');
      await refreshList(name);
    } catch (e) { status('Not saved: ' + e.message); }
  }

  const jobHelp = {
    montecarlo: ['Inputs drawn, one a line', 'NAME=normal(mean,sd), lognormal(median,sd of ln), uniform(lo,hi) or triangular(lo,mode,hi)', 'RELIAB=normal(90,2)'],
    sweep: ['Inputs varied, one a line', 'NAME=FROM:TO:COUNT or NAME=v1,v2,...', 'RELIAB=80:99:20'],
    optimise: ['Inputs varied, one a line (none: the strategy of the performance periods)', 'NAME=FROM:TO:COUNT or NAME=v1,v2,...', ''],
  };
  function jobKind() {
    const k = $('job-kind').value;
    $('job-lines-label').textContent = jobHelp[k][0];
    $('job-help').textContent = jobHelp[k][1];
    $('job-lines').value = jobHelp[k][2];
    $('job-samples-row').hidden = k !== 'montecarlo';
    $('job-objective-row').hidden = k !== 'optimise';
  }

  async function startJob() {
    if (!problem || job) return;
    await settle();
    const kind = $('job-kind').value;
    const lines = $('job-lines').value.split('\n').map((s) => s.trim()).filter(Boolean);
    const req = { kind, problem: problem.toml };
    if (kind === 'montecarlo') { req.dist = lines; req.samples = Number($('job-samples').value); }
    else req.vary = lines;
    if (kind === 'optimise') req.objective = $('job-objective').value;
    req.units = units;
    $('job-result').replaceChildren();
    try {
      const started = await api('POST', '/api/jobs', req);
      job = started.id;
      $('job-cancel').disabled = false;
      $('job-start').disabled = true;
      $('job-status').textContent = 'running';
      poll();
    } catch (e) { $('job-status').textContent = 'not started: ' + e.message; }
  }

  async function poll() {
    if (!job) return;
    let s;
    try { s = await api('GET', '/api/jobs/' + job); } catch (e) { $('job-status').textContent = e.message; job = null; return; }
    const p = $('job-progress');
    p.max = Math.max(1, s.total);
    p.value = s.done;
    $('job-status').textContent = s.state + ': ' + s.done + ' of ' + s.total;
    if (s.state === 'running') { setTimeout(poll, 200); return; }
    job = null;
    $('job-cancel').disabled = true;
    $('job-start').disabled = false;
    if (s.message) $('job-status').textContent += ' (' + s.message + ')';
    const r = s.result || {};
    const box = $('job-result');
    if (r.total_npv)
      box.append(el('p', { id: 'job-summary' }, 'total net present value (' + (r.total_npv.unit || '$/SY') + '): mean ' + r.total_npv.mean.toFixed(2) +
        ', 5% ' + r.total_npv.p5.toFixed(2) + ', 50% ' + r.total_npv.p50.toFixed(2) + ', 95% ' + r.total_npv.p95.toFixed(2) +
        ' of the ' + r.total_npv.count + ' acceptable designs among ' + r.samples + ' samples (' + r.failed + ' failed, ' +
        r.unacceptable + ' unacceptable)'));
    if (r.rows) box.append(el('p', {}, r.variants + ' variants, ' + r.failed + ' failed, ' + r.unacceptable + ' unacceptable'));
    if (r.plan) box.append(el('p', {}, r.candidates + ' candidates: ' + r.plan + '; the objective: ' + r.objective));
    if (r.chart) { const fig = el('figure', { class: 'picture', id: 'job-chart' }); fig.innerHTML = r.chart; box.append(fig); }
    if (r.best && r.best.length) {
      const values = (v) => Object.entries(v).map(([k, x]) => k + ' ' + x).join(', ');
      const costs = (c) => c.result.costs_per_sy || c.result.costs_per_m2;
      const si = !!r.best[0].result.costs_per_m2;
      box.append(table('The best candidates (' + (si ? '$/m²' : '$/SY') + ')', ['rank', 'values', 'total net present value', 'initial construction'],
        r.best.slice(0, 10).map((c) => [String(c.rank), values(c.values),
          costs(c) ? costs(c).TNPV : '', costs(c) ? costs(c).CCIP : ''])));
    }
  }

  async function compare() {
    if (!alternatives.length) { status('Keep at least one alternative first.'); return; }
    const html = await api('POST', '/api/report', { problems: alternatives.map((a) => ({ name: a.name, problem: a.toml })), units });
    const f = $('alt-page');
    f.srcdoc = html;
    f.hidden = false;
  }

  async function start() {
    const [inputs, tpl] = await Promise.all([api('GET', '/api/inputs'), api('GET', '/api/templates')]);
    for (const i of inputs.inputs) meta.set(i.name, i);
    for (const t of tpl.templates) $('template').append(el('option', { value: t }, t));
    await refreshList();
    $('new').addEventListener('click', () => load({ template: $('template').value }).then(() => status('New ' + $('template').value + ' problem.')));
    $('open').addEventListener('click', async () => {
      const name = $('open-name').value;
      if (!name) return;
      try {
        const text = await api('GET', '/api/problems/' + encodeURIComponent(name));
        await load({ problem: text, format: /\.toml$/.test(name) ? 'toml' : 'fixed', name });
        $('save-name').value = name;
        status('Opened ' + name + '.');
      } catch (e) { status('Not opened: ' + e.message); }
    });
    $('save').addEventListener('click', save);
    $('download-report').addEventListener('click', () => problem && download('TOLVAN1P.DAT', problem.report));
    $('download-fixed').addEventListener('click', () => problem && download('PROBLEM.DAT', problem.fixed));
    $('download-toml').addEventListener('click', () => problem && problem.toml && download('problem.toml', problem.toml));
    $('alt-keep').addEventListener('click', async () => {
      await settle();
      if (!problem || !problem.toml) return;
      alternatives.push({ name: $('alt-name').value, toml: problem.toml });
      $('alt-list').append(el('li', {}, $('alt-name').value));
      $('alt-name').value = 'alternative ' + (alternatives.length + 1);
    });
    $('alt-compare').addEventListener('click', () => compare().catch((e) => status(e.message)));
    $('alt-clear').addEventListener('click', () => { alternatives.length = 0; $('alt-list').replaceChildren(); $('alt-page').hidden = true; });
    $('job-kind').addEventListener('change', jobKind);
    $('units').addEventListener('change', () => changeUnits().catch((e) => status('The units could not be changed: ' + e.message)));
    $('job-start').addEventListener('click', startJob);
    $('job-cancel').addEventListener('click', () => job && api('DELETE', '/api/jobs/' + job).catch(() => {}));
    jobKind();
    await load({ template: $('template').value || 'flexible' });
    status('Ready: a new ' + ($('template').value || 'flexible') + ' problem.');
    document.body.dataset.ready = 'yes';
  }

  window.addEventListener('DOMContentLoaded', () => start().catch((e) => status('The page could not start: ' + e.message)));
})();
)PAGE";

}  // namespace

// The view points into a string literal, so it stays valid for the whole run and nobody has to
// free it. Its length is found at compile time from the terminating null, so the text must not
// contain a null character. Nor may any of the three texts contain a closing parenthesis followed
// by PAGE and a double quote, which would end the raw string early.
std::string_view page_html_text() { return kHtml; }
// Actions in this script that use the problem as a whole, such as saving, keeping an alternative,
// changing units or starting a job, first await settle, which sends typed changes that are still
// waiting; otherwise they would work on the problem before the last keystrokes. load needs this
// too, because it clears dirty. fill leaves alone the input that has the focus and those with
// unsent text, so an answer does not overwrite typing, and rebuilds the form only when the list of
// input names changes. Jobs are polled every 200 ms until their state is no longer "running".
std::string_view page_script_text() { return kScript; }
// The classes in this text are partly set at run time: the script adds "wide" for text inputs and
// uses a finding's severity as a class name, so .finding.unacceptable takes effect only while the
// server sends that very word. A class that does not occur in the markup is therefore not
// necessarily unused.
std::string_view page_style_text() { return kStyle; }

}  // namespace tolvan::app::serve
