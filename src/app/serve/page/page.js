'use strict';
// The page of tolvan serve: a form over the inputs of the problem's shape.
// Each change goes to POST /api/edit with the problem's TOML (the author's
// text, edited where it stands) or, lacking one, its fixed-column text;
// the answer is the problem after the change, its result, warnings and
// pictures. The token comes in the address's fragment (#token=), which no
// request carries; the page keeps it in the tab's session storage, takes it
// out of the address bar and sends it with every request as Authorization.
// It is never a cookie: a cookie of 127.0.0.1 would go to every server of
// that address, whatever its port.
(function () {
  const logic = globalThis.tolvanPage;  // page_logic.js, loaded before this script
  const $ = (id) => document.getElementById(id);
  const meta = new Map();      // input name -> its description (GET /api/inputs)
  let problem = null;          // the last answer of /api/edit
  let names = [];              // the inputs of the form, in order
  const dirty = new Map();     // name -> the text typed, not yet sent
  const measuredDirty = new Map();  // a measured form's key -> the fields it reads, changed, not yet sent
  let timer = null, inflight = false;
  const alternatives = [];
  let job = null;
  let units = 'customary';     // of the inputs, results and pictures: 'customary' or 'si' (the last answer's)


  function status(text) { $('status').textContent = text; }

  // The token of the address opened (kept for the tab: a reload finds it),
  // or the one kept before; null when there is neither.
  function takeToken() {
    const given = logic.tokenFrom(location.hash);
    if (given) {
      try { sessionStorage.setItem('tolvan-token', given); } catch (e) { /* no storage: this load only */ }
      history.replaceState(null, '', location.pathname + location.search);
      return given;
    }
    try { return sessionStorage.getItem('tolvan-token'); } catch (e) { return null; }
  }
  const token = takeToken();
  // Another address of the server pasted into this tab changes only the
  // fragment: the page starts again with its token.
  window.addEventListener('hashchange', () => { if (logic.tokenFrom(location.hash)) location.reload(); });

  async function api(method, path, body, type) {
    const init = { method, headers: { Authorization: 'Bearer ' + token }, credentials: 'omit' };
    if (body !== undefined) {
      init.body = typeof body === 'string' ? body : JSON.stringify(body);
      init.headers['Content-Type'] = type || (typeof body === 'string' ? 'text/plain' : 'application/json');
    }
    const res = await fetch(path, init);
    const ctype = res.headers.get('Content-Type') || '';
    const data = ctype.startsWith('application/json') ? await res.json() : await res.text();
    if (res.status === 401) throw new Error('the token is wrong or from an earlier start of tolvan serve: open the address it printed');
    if (!res.ok) throw new Error(data && data.error ? data.error : String(res.status));
    return data;
  }

  // A file of the server as its bytes (a CSV downloaded as the server wrote
  // it, whatever its text holds).
  async function apiBytes(path) {
    const res = await fetch(path, { headers: { Authorization: 'Bearer ' + token }, credentials: 'omit' });
    if (!res.ok) {
      const data = await res.json().catch(() => null);
      throw new Error(data && data.error ? data.error : String(res.status));
    }
    return res.blob();
  }

  function el(tag, attrs, text) {
    const e = document.createElement(tag);
    for (const [k, v] of Object.entries(attrs || {})) e.setAttribute(k, v);
    if (text !== undefined) e.textContent = text;
    return e;
  }

  function fieldId(name) { return 'f-' + name; }

  // The form holds a row for every input of every shape, built once; a
  // problem shows the rows of its own inputs and hides the others. A change
  // of shape shows and hides rows and never rebuilds one, so the field being
  // typed in keeps its focus and every key typed.
  const rows = new Map();      // input name -> its row
  function buildForm() {
    const form = $('form');
    let group = null, fs = null;
    const seen = new Map();  // group -> how many fieldsets of it so far
    for (const [name, m] of meta) {
      if (m.group !== group) {
        group = m.group;
        const n = (seen.get(group) || 0) + 1;
        seen.set(group, n);
        fs = el('fieldset', { id: logic.groupId(group) + (n > 1 ? '-' + n : '') });
        fs.append(el('legend', {}, group));
        form.append(fs);
      }
      const row = el('div', { class: 'field' });
      const id = fieldId(name);
      const label = el('label', { for: id }, name);
      const input = el('input', { type: 'text', id, name, 'aria-describedby': 'm-' + name + ' d-' + name + ' w-' + name,
                                  spellcheck: 'false' });
      if (m.kind === 'real' || m.kind === 'integer') input.setAttribute('inputmode', 'decimal');
      if (m.kind === 'text') { input.className = 'text'; row.className = 'field wide'; }
      row.append(label, input, el('span', { class: 'unit', id: 'u-' + name }));
      row.append(el('div', { class: 'meaning', id: 'm-' + name }));
      row.append(el('div', { class: 'derived-note', id: 'd-' + name }));
      row.append(el('div', { class: 'warn', id: 'w-' + name, 'aria-live': 'polite' }));
      input.addEventListener('input', () => { dirty.set(name, input.value); schedule(); });
      row.hidden = true;
      fs.hidden = true;
      rows.set(name, row);
      fs.append(row);
    }
    buildMeasured();
  }

  // The measured forms, each beside the input it works out: the class of
  // road before the reliability, a quality of drainage and a percent of
  // time near saturation after each drainage coefficient, the CBR before
  // the moduli. Their ids are "f-measured:KEY[:INPUT]", as /api/edit names
  // a refused measured change; each has a note ("n-...") of what it gives.
  const measuredRows = [];     // {rows, show(answer) -> bool}
  function measuredRow(id, labelText, control, unitText, noteId) {
    const row = el('div', { class: 'field measured' });
    control.id = id;
    control.setAttribute('aria-describedby', (noteId ? noteId + ' ' : '') + 'w-' + id.slice(2));
    row.append(el('label', { for: id }, labelText), control, el('span', { class: 'unit' }, unitText || ''));
    if (noteId) row.append(el('div', { class: 'meaning', id: noteId }));
    row.append(el('div', { class: 'warn', id: 'w-' + id.slice(2), 'aria-live': 'polite' }));
    row.hidden = true;
    return row;
  }
  function select(options) {
    const s = el('select');
    for (const [v, t] of options) s.append(el('option', { value: v }, t));
    return s;
  }
  function textField() { const i = el('input', { type: 'text', inputmode: 'decimal', spellcheck: 'false' }); return i; }
  function changed(key, kind, fields) {
    return () => { measuredDirty.set(key, () => logic.measuredChange(kind, fields())); schedule(); };
  }
  function buildMeasured() {
    const reliab = rows.get('RELIAB');
    if (reliab) {
      const cls = select([['', 'not stated'], ['interstate', 'interstate or other freeway'],
        ['principal arterial', 'principal arterial'], ['collector', 'collector'], ['local', 'local']]);
      const setting = select([['', 'not stated'], ['urban', 'urban'], ['rural', 'rural']]);
      const a = measuredRow('f-measured:functional_class', 'class of road', cls, '', null);
      const b = measuredRow('f-measured:setting', 'setting', setting, '', 'n-class');
      cls.addEventListener('change', changed('functional_class', 'functional_class', () => ({ value: cls.value })));
      setting.addEventListener('change', changed('setting', 'setting', () => ({ value: setting.value })));
      reliab.before(a, b);
      measuredRows.push({ rows: [a, b], show: (ans) => !!(ans.measured && ans.measured.class) && !rows.get('RELIAB').hidden });
    }
    for (const name of ['DCOEF(1)', 'DCOEF(2)', 'DCOEF(3)', 'DCOEF(4)', 'DCOEF(5)', 'CD', 'CDOV']) {
      const anchor = rows.get(name);
      if (!anchor) continue;
      const q = select([['', 'not stated'], ['excellent', 'excellent'], ['good', 'good'],
        ['fair', 'fair'], ['poor', 'poor'], ['very poor', 'very poor']]);
      const pct = textField();
      const what = name === 'CD' ? 'of the slab' : name === 'CDOV' ? 'of the overlay' : 'of layer ' + name.slice(6, 7);
      const a = measuredRow('f-measured:drainage:' + name, 'quality of drainage ' + what, q, '', null);
      const b = measuredRow('f-measured:percent:' + name, 'time near saturation ' + what, pct, '% of the time', 'n-' + name);
      const fields = () => ({ input: name, quality: q.value, percent: pct.value });
      q.addEventListener('change', changed('drainage:' + name, 'drainage', fields));
      pct.addEventListener('input', changed('drainage:' + name, 'drainage', fields));
      anchor.after(a, b);
      measuredRows.push({ rows: [a, b], show: (ans) => !rows.get(name).hidden && !!drainageOf(ans, name) });
    }
    const rmod = rows.get('RMOD(1)');
    if (rmod) {
      const cbr = textField();
      const a = measuredRow('f-measured:cbr', 'CBR of the roadbed', cbr, 'one a season', 'n-cbr');
      cbr.addEventListener('input', changed('cbr', 'cbr', () => ({ text: cbr.value })));
      rmod.before(a);
      measuredRows.push({ rows: [a], show: (ans) => !!(ans.measured && ans.measured.cbr) && !rows.get('RMOD(1)').hidden });
    }
  }
  function drainageOf(answer, name) {
    const list = answer.measured && answer.measured.drainage;
    return Array.isArray(list) ? list.find((d) => d.input === name) : undefined;
  }

  // The measured fields and notes as the answer has them (a field being
  // typed in, or changed and not yet answered, keeps what it holds), and each
  // input worked out from one read-only with what it comes from.
  function fillMeasured(answer) {
    const m = answer.measured || {};
    const keep = (id, key) => document.activeElement === $(id) || measuredDirty.has(key);
    const put = (id, key, v) => { const f = $(id); if (f && !keep(id, key) && f.value !== v) f.value = v; };
    const rigid = answer.shape.startsWith('rigid');
    if (m.class) {
      put('f-measured:functional_class', 'functional_class', m.class.functional_class || '');
      put('f-measured:setting', 'setting', m.class.setting || '');
      $('n-class').textContent = logic.classNote(m.class, rigid);
    }
    for (const d of m.drainage || []) {
      if (!$('n-' + d.input)) continue;
      put('f-measured:drainage:' + d.input, 'drainage:' + d.input, d.quality || '');
      put('f-measured:percent:' + d.input, 'drainage:' + d.input, d.saturated_percent === null ? '' : String(d.saturated_percent));
      $('n-' + d.input).textContent = logic.drainageNote(d);
    }
    if (m.cbr && $('n-cbr')) {
      put('f-measured:cbr', 'cbr', logic.cbrText(m.cbr));
      $('n-cbr').textContent = logic.cbrNote(m.cbr);
    }
    const derived = m.derived || {};
    for (const name of names) {
      const input = $(fieldId(name));
      const note = $('d-' + name);
      if (!input || !note) continue;
      const why = derived[name];
      const ro = why !== undefined;
      if (input.readOnly !== ro) input.readOnly = ro;
      input.classList.toggle('derived', ro);
      const text = !ro ? '' : why.startsWith('worked out') ? why + ' (read-only: it follows the measured form; set that to not stated, or clear it, to type a value)' : why;
      if (note.textContent !== text) note.textContent = text;
    }
  }

  // The rows of the problem's inputs shown, with their units and help in
  // the units shown.
  function showRows(answer) {
    const shown = new Map(answer.inputs.map((i) => [i.name, i]));
    for (const [name, row] of rows) {
      const i = shown.get(name);
      if (row.hidden !== !i) row.hidden = !i;
      if (!i) continue;
      const help = logic.inputHelp(meta.get(name), answer.units);
      const unit = i.unit !== undefined ? i.unit : help.unit;
      if ($('u-' + name).textContent !== unit) $('u-' + name).textContent = unit;
      if ($('m-' + name).textContent !== help.meaning) $('m-' + name).textContent = help.meaning;
    }
    for (const mr of measuredRows) {
      const show = mr.show(answer);
      for (const r of mr.rows) if (r.hidden !== !show) r.hidden = !show;
    }
    for (const fs of document.querySelectorAll('#form fieldset'))
      fs.hidden = ![...fs.querySelectorAll('.field')].some((r) => !r.hidden);
  }

  function fill(answer) {
    problem = answer;
    units = answer.units;
    $('units').value = units;
    names = answer.inputs.map((i) => i.name);
    showRows(answer);
    $('shape').textContent = '(' + answer.shape + ')';
    for (const i of answer.inputs) {
      const input = $(fieldId(i.name));
      if (!input || dirty.has(i.name)) continue;
      const v = i.value === null ? '' : String(i.value);
      if (input.value !== v && document.activeElement !== input) input.value = v;
    }
    fillMeasured(answer);
    for (const w of document.querySelectorAll('.warn')) w.textContent = '';
    for (const input of document.querySelectorAll('#form input, #form select')) input.removeAttribute('aria-invalid');
    const general = [];
    for (const w of answer.warnings.concat(answer.refused)) {
      const box = w.field ? $('w-' + w.field) : null;
      if (box) {
        box.textContent = (box.textContent ? box.textContent + ' ' : '') + w.line;
        $(fieldId(w.field)).setAttribute('aria-invalid', 'true');
      } else general.push(w.line);
    }
    if (answer.rewritten) general.push('The TOML could not be edited where it stands (' + (answer.rewritten_why || 'a change of shape') +
      '): saving writes the whole problem afresh.');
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
    const u = logic.unitsOf(r);
    const len = u.length, money = u.money, th = u.thickness, costs = u.costs;
    $('summary').textContent = logic.summaryOf(r);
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
      for (const x of r.findings) f.append(el('p', { class: 'finding ' + (x.severity || '') }, logic.findingText(x)));
    }
  }

  // The page is busy while a change waits to be sent or is under way
  // (body data-busy, for whoever waits on the page).
  function busy() {
    document.body.dataset.busy = inflight || timer !== null || dirty.size > 0 || measuredDirty.size > 0 ? 'yes' : 'no';
  }

  function schedule() {
    clearTimeout(timer);
    timer = setTimeout(() => { timer = null; send(); }, 250);
    busy();
  }

  // Resolves once every change typed so far is sent and answered.
  async function settle() {
    for (let i = 0; i < 200 && (inflight || dirty.size > 0 || measuredDirty.size > 0); ++i) {
      if (!inflight) { clearTimeout(timer); timer = null; await send(); }
      else await new Promise((r) => setTimeout(r, 50));
    }
  }

  async function send() {
    if (inflight || !problem) { if (!problem) return; schedule(); return; }
    if (dirty.size === 0 && measuredDirty.size === 0) { busy(); return; }
    const { set, invalid } = logic.changesOf(dirty, meta);
    for (const name of invalid) {
      $('w-' + name).textContent = 'not a number';
      $(fieldId(name)).setAttribute('aria-invalid', 'true');
    }
    // The measured forms changed, each as its fields stand now.
    const measured = [], measuredSent = new Map();
    for (const [key, read] of measuredDirty) {
      const c = read();
      const id = key.startsWith('drainage:') ? 'measured:drainage:' + key.slice(9) : 'measured:' + key;
      if (c.invalid) {
        $('w-' + id).textContent = c.invalid;
        $('f-' + id).setAttribute('aria-invalid', 'true');
        measuredDirty.delete(key);
        continue;
      }
      measured.push(c.change);
      measuredSent.set(key, read);
    }
    if (set.length === 0 && measured.length === 0) {
      for (const name of [...dirty.keys()]) dirty.delete(name);
      busy();
      return;
    }
    const sent = new Map(dirty);
    inflight = true;
    busy();
    try {
      const body = Object.assign(logic.sourceOf(problem), { set, units });
      if (measured.length) body.measured = measured;
      const answer = await api('POST', '/api/edit', body);
      for (const [name, text] of sent) if (dirty.get(name) === text) dirty.delete(name);
      // A measured form changed again while this was under way waits for the next send.
      for (const [key, read] of measuredSent) if (measuredDirty.get(key) === read) measuredDirty.delete(key);
      fill(answer);
    } catch (e) {
      status('The change could not be made: ' + e.message);
      for (const [key, read] of measuredSent) if (measuredDirty.get(key) === read) measuredDirty.delete(key);
    } finally {
      inflight = false;
    }
    // What could not be sent (not a number) waits for the next key.
    for (const [name, text] of sent) if (!set.some((c) => c.name === name) && dirty.get(name) === text) dirty.delete(name);
    if (dirty.size) schedule();
    busy();
  }

  // A problem opened shows in its own units (a TOML problem's `units`);
  // a new one and one shown again in the units chosen.
  async function load(body, ownUnits) {
    dirty.clear();
    measuredDirty.clear();
    fill(await api('POST', '/api/edit', ownUnits ? body : Object.assign({ units }, body)));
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
      await load(Object.assign(logic.sourceOf(problem), name ? { name } : {}));
    } finally {
      inflight = false;
      busy();
    }
  }

  function download(name, text) {
    const blob = text instanceof Blob ? text : new Blob([text], { type: 'application/octet-stream' });
    const a = el('a', { download: name, href: URL.createObjectURL(blob) });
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
    const text = logic.formatOf(name) === 'toml' ? problem.toml : problem.fixed;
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
    const req = logic.jobRequest($('job-kind').value, $('job-lines').value, $('job-samples').value,
                                 $('job-objective').value, units, problem.toml,
                                 problem.result && problem.result.input);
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
    try { s = await api('GET', '/api/jobs/' + job + '?limit=' + kTablePage); } catch (e) { $('job-status').textContent = e.message; job = null; return; }
    const p = $('job-progress');
    p.max = Math.max(1, s.total);
    p.value = s.done;
    $('job-status').textContent = logic.progressText(s);
    if (s.state === 'running') { setTimeout(poll, 200); return; }
    job = null;
    $('job-cancel').disabled = true;
    $('job-start').disabled = false;
    const r = s.result || {};
    const box = $('job-result');
    if (r.total_npv) box.append(el('p', { id: 'job-summary' }, logic.monteCarloSummary(r)));
    if (r.rows) box.append(el('p', {}, r.variants + ' variants, ' + r.failed + ' failed, ' + r.unacceptable + ' unacceptable'));
    if (r.plan) box.append(el('p', {}, r.candidates + ' candidates: ' + r.plan + '; the objective: ' + r.objective));
    if (r.chart) { const fig = el('figure', { class: 'picture', id: 'job-chart' }); fig.innerHTML = r.chart; box.append(fig); }
    if (Array.isArray(r.columns)) box.append(jobTable(s.id, s.kind, r));
    if (r.best && r.best.length) {
      const values = (v) => Object.entries(v).map(([k, x]) => k + ' ' + x).join(', ');
      const costs = (c) => c.result.costs_per_sy || c.result.costs_per_m2;
      const si = !!r.best[0].result.costs_per_m2;
      box.append(table('The best candidates (' + (si ? '$/m²' : '$/SY') + ')', ['rank', 'values', 'total net present value', 'initial construction'],
        r.best.slice(0, 10).map((c) => [String(c.rank), values(c.values),
          costs(c) ? costs(c).TNPV : '', costs(c) ? costs(c).CCIP : ''])));
    }
  }

  // A finished job's whole table, a page at a time: the first page comes
  // with the result, each other is fetched alone (GET /api/jobs/ID/rows) when
  // it is asked for; the download is the command's CSV of every row
  // (GET /api/jobs/ID/csv).
  const kTablePage = 50;
  function jobTable(id, kind, r) {
    const total = r.rows_kept, made = r.row_count;
    const name = kind === 'sweep' ? 'sweep.csv' : kind === 'montecarlo' ? 'samples.csv' : 'candidates.csv';
    const section = el('div', { id: 'job-table' });
    section.append(el('h3', {}, 'The table (' + name + ')'));
    const nav = el('div', { class: 'row' });
    const prev = el('button', { type: 'button', id: 'job-prev' }, 'Previous page');
    const next = el('button', { type: 'button', id: 'job-next' }, 'Next page');
    const range = el('span', { id: 'job-range', role: 'status', 'aria-live': 'polite' });
    const csv = el('button', { type: 'button', id: 'job-csv' }, 'Download the whole table (' + name + ')');
    nav.append(prev, range, next, csv);
    const scroll = el('div', { class: 'scroll', tabindex: '0', role: 'region', 'aria-labelledby': 'job-range' });
    section.append(nav, scroll);
    if (r.rows_note) section.append(el('p', { class: 'help' }, r.rows_note));
    let offset = 0;
    const show = (rowsOfPage, at) => {
      offset = at;
      const t = el('table', { id: 'job-rows' });
      const head = el('tr');
      for (const c of r.columns) head.append(el('th', { scope: 'col' }, c));
      t.append(head);
      rowsOfPage.forEach((row) => {
        const tr = el('tr');
        row.forEach((v) => tr.append(el('td', typeof v === 'number' ? { class: 'num' } : {}, logic.cellText(v))));
        t.append(tr);
      });
      scroll.replaceChildren(t);
      const pg = logic.pageOf(at, kTablePage, total, made);
      range.textContent = pg.text;
      prev.disabled = pg.previous === null;
      next.disabled = pg.next === null;
      prev.dataset.to = pg.previous === null ? '' : String(pg.previous);
      next.dataset.to = pg.next === null ? '' : String(pg.next);
      section.dataset.offset = String(at);
    };
    const go = async (to) => {
      if (to === '') return;
      section.dataset.busy = 'yes';
      try {
        const page = await api('GET', '/api/jobs/' + id + '/rows?offset=' + to + '&limit=' + kTablePage);
        show(page.rows, page.offset);
      } catch (e) {
        range.textContent = 'the page could not be fetched: ' + e.message;
      } finally {
        section.dataset.busy = 'no';
      }
    };
    prev.addEventListener('click', () => go(prev.dataset.to));
    next.addEventListener('click', () => go(next.dataset.to));
    csv.addEventListener('click', async () => {
      try { download(name, await apiBytes('/api/jobs/' + id + '/csv')); } catch (e) { range.textContent = 'not downloaded: ' + e.message; }
    });
    show(r.rows.slice(0, kTablePage), r.offset || 0);
    section.dataset.busy = 'no';
    return section;
  }

  async function compare() {
    if (!alternatives.length) { status('Keep at least one alternative first.'); return; }
    const html = await api('POST', '/api/report', { problems: alternatives.map((a) => ({ name: a.name, problem: a.toml })), units });
    const f = $('alt-page');
    f.srcdoc = html;
    f.hidden = false;
  }

  async function start() {
    if (!token) {
      $('no-token').hidden = false;
      $('folder-line').hidden = true;
      document.querySelector('main').hidden = true;
      return;
    }
    const [inputs, tpl] = await Promise.all([api('GET', '/api/inputs'), api('GET', '/api/templates')]);
    for (const i of inputs.inputs) meta.set(i.name, i);
    buildForm();
    for (const t of tpl.templates) $('template').append(el('option', { value: t }, t));
    await refreshList();
    $('new').addEventListener('click', () => load({ template: $('template').value }).then(() => status('New ' + $('template').value + ' problem.')));
    $('open').addEventListener('click', async () => {
      const name = $('open-name').value;
      if (!name) return;
      try {
        const text = await api('GET', '/api/problems/' + encodeURIComponent(name));
        await load({ problem: text, format: logic.formatOf(name), name }, true);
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
