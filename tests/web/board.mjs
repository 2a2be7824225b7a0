// Drives the score board's page (morvelin-scores, tests/scores/scores_page_test.cpp) in the
// system's headless Chromium: reads the table, uploads a replay with the form (a file and a
// name), reads the token the answer shows once, and downloads an entry's replay.
//
//   node board.mjs BOARD-URL OUT REPLAY NAME   writes rows.json, token.txt, answer.txt,
//                                              downloaded.replay into OUT
import {chromium} from 'playwright-core';
import fs from 'node:fs';
import path from 'node:path';

const [url, out, replay, name] = process.argv.slice(2);
const browserPath = process.env.MORVELIN_CHROMIUM || '/usr/bin/chromium';

const profile = fs.mkdtempSync(path.join(out, 'profile-'));
const context = await chromium.launchPersistentContext(profile, {
  executablePath: browserPath,
  headless: true,
  acceptDownloads: true,
  args: ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update',
         '--disable-sync'],
});
try {
  const page = await context.newPage();
  await page.goto(url);
  // The form: a file and a name; the answer is a page with the token, once.
  await page.setInputFiles('input[name=replay]', replay);
  await page.fill('input[name=name]', name);
  await Promise.all([page.waitForNavigation(), page.click('button[type=submit]')]);
  fs.writeFileSync(path.join(out, 'answer.txt'), await page.innerText('body'));
  const token = await page.$('#token');
  fs.writeFileSync(path.join(out, 'token.txt'), token ? await token.innerText() : '');
  // Back on the board once the replay is verified: its rows, and its download.
  let rows = [];
  for (let tries = 0; tries < 600 && rows.length === 0; ++tries) {
    await page.goto(url);
    rows = await page.$$eval('table tr', trs => trs.slice(1).map(tr => [...tr.cells].map(td => td.innerText)));
    if (rows.length === 0) await page.waitForTimeout(100);
  }
  fs.writeFileSync(path.join(out, 'rows.json'), JSON.stringify(rows));
  if (rows.length > 0) {
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('text=download')]);
    await download.saveAs(path.join(out, 'downloaded.replay'));
  }
} finally {
  await context.close();
}
